// `vortiff --man-page`: the help texts as a troff man page, so that the page
// installed beside the tool says exactly what its --help says.
#pragma once

// Prints the page on stdout; returns exit code 0.
int PrintManPage(const char* version);
