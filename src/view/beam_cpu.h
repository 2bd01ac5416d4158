// Whether the beam look uses the wider vector instructions of this CPU, which give the
// same bytes as the narrower ones: for comparing the two.
#pragma once

// Whether the loops for AVX2 are built in and this CPU has it.
bool beam_wide_available();

// Allows or forbids them from the next beam_setup on; they are allowed at start.
void beam_allow_wide(bool allow);
