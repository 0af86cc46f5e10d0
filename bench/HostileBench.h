// "hostile": the index service over a set of hostile documents; see HostileBench.cpp.
#pragma once

int RunHostileBench(int argc, char** argv);
