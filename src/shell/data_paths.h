// The data files: the paths start-up reads them from, relative to the working directory,
// and so the files tools/mkdata writes, each path less DATA_DIR under its output directory.
#pragma once

#include <cstddef>

// Every path below begins with this directory.
#define STARSHARDS_DATA_DIR "data/"
constexpr std::size_t DATA_DIR_LENGTH = sizeof(STARSHARDS_DATA_DIR) - 1;

constexpr const char* BACKGROUND_PATH = STARSHARDS_DATA_DIR "images/redspot-e.bmp";

// The effects in sound index order: SND_BULLET first, SND_EXTRALIFE last.
constexpr const char* sound_names[] = {
    STARSHARDS_DATA_DIR "sounds/bullet.wav",
    STARSHARDS_DATA_DIR "sounds/ast1.wav",
    STARSHARDS_DATA_DIR "sounds/ast2.wav",
    STARSHARDS_DATA_DIR "sounds/ast3.wav",
    STARSHARDS_DATA_DIR "sounds/ast4.wav",
    STARSHARDS_DATA_DIR "sounds/thrust.wav",
    STARSHARDS_DATA_DIR "sounds/explode.wav",
    STARSHARDS_DATA_DIR "sounds/gameover.wav",
    STARSHARDS_DATA_DIR "sounds/extralife.wav",
};

constexpr const char* mus_game_name = STARSHARDS_DATA_DIR "music/decision.s3m";
