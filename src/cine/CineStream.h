#pragma once

// Extracting a cinematic stream from its `.mul` file and parsing its header.

#include "cine/Cine.h"

#include <cstddef>
#include <vector>

namespace qz::formats {

/// Magic word of a cinematic stream (the file bytes read "ENIC").
inline constexpr uint32_t kCineMagic = 0x43494E45;
/// Bytes of a `.mul` file header; packets follow from here.
inline constexpr size_t kMulHeaderBytes = 2048;
/// Bytes of a `.mul` packet header: type, payload length, 8 unread bytes.
inline constexpr size_t kMulPacketHeaderBytes = 16;
/// Packet type of cinematic data.
inline constexpr uint32_t kMulCinematicPacket = 1;

/// The cinematic stream of a whole `.mul` file: the payloads of its type-1
/// packets joined in file order (empty when there is none). A tail shorter
/// than a packet header is ignored. Throws vrx::FormatError "mul: truncated
/// header" (under 2048 bytes) or "mul: truncated packet" (a payload running
/// past the end).
std::vector<char> mulCinematicData(const char* data, size_t size);

/// The header of the cinematic stream `data`; frames are not looked at.
/// Throws vrx::FormatError "cine: bad magic", "cine: truncated at <offset>",
/// "cine: header size mismatch", "cine: implausible channel count" (a total
/// above kCineMaxChannels) or "cine: channel block out of range" (a marker,
/// actor, bone, light or camera block ending past the channel total).
Cine parseCine(const char* data, size_t size);

} // namespace qz::formats
