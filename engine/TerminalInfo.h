// The facts about this terminal that the terminal record carries: its IPv4 address, a hardware address
// and the operating system's name and version.
#pragma once

#include <string>

// The record's hardware-address and system texts hold at most this many characters less one.
constexpr unsigned kTerminalTextSize = 260;

// This host's IPv4 address in dotted form (from the adapter list, not from a name resolver), or the
// empty text; at most 2047 characters.
std::wstring GetLocalIP();

// Appends the first usable adapter's hardware address (upper-case hexadecimal digits, no separators) to
// the text in `out`, a buffer of `size` characters that stays terminated; nothing for a null buffer or a
// buffer without room.
void GetMacAddress(wchar_t* out, unsigned size);

// The system's text "<name>(Build <major>.<minor>)" in `out`, a buffer of `size` characters: the
// distribution's display name (the kernel's name when it has none) and the first two numbers of the
// kernel release (0 for one that is missing). The buffer is zeroed first and stays so when no name can
// be had. Returns `out`.
wchar_t* GetOSVersion(wchar_t* out, unsigned size);
