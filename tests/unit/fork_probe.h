// Whether this test process may start a copy of itself, as a death test does.
#pragma once

// True when a forked child of this process runs and ends normally; under qemu-user on some
// kernels a forked child of an emulated program crashes or never ends, and a death test with it.
bool ForkedChildRuns();
