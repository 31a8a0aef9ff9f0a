// The process entry on systems without WinMain of their own.
#include <windows.h>

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW); }
