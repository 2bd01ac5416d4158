// The board as an HTML page, for a browser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/store.h"

// The page of the runs from offset on; more says whether a next page exists.
std::string board_page(const std::vector<board_run>& runs, int64_t offset, int per_page, bool more);

// Text as it may stand in HTML, in an element or in a quoted attribute.
std::string html_escape(const std::string& text);
