// Counts the heap allocations the main thread makes while counting is on.
#pragma once

// Starts counting from zero on the calling thread.
void start_counting_allocations();
// Stops, and returns how many allocations were made since the start.
long stop_counting_allocations();
