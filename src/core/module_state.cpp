/*
 * Defines the shared state, whose zero start means StatusOk, no callback and a one-pixel window.
 */
#include "core/module_state.h"

uint8_t StatusCode;
ProgressCallback StoredProgress;
ReadWindowRecord ReadWindow;
