// stub.cpp - the code of the stand-in DLLs; only their resources differ.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI kelStandIn() { return 1; }
