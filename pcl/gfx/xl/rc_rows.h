// Lossless raster row encoders of the PCL XL image path: run-length
// (PackBits, CompressMode 1) and delta row (CompressMode 3), one row at a
// time, and helpers that append one encoded row to a block buffer.
//
// The caller provides the output space; rc_RleBound and rc_DeltaRowBound
// give the most a row can take. PCL XL carries the size of an encoded row
// in 16 bits, so a row whose encoding would be larger than 65535 bytes is
// refused (size 0, position none) instead of being written with a wrong
// length; the caller then sends the block another way (raw).
#pragma once

#include <platform/win32.h>

// Largest output of rc_RleEncode for a row of `rowLength` bytes.
DWORD rc_RleBound(DWORD rowLength);

// Largest output of rc_DeltaRowEncode (with its 2-byte count) for a row of
// `rowLength` bytes.
DWORD rc_DeltaRowBound(DWORD rowLength);

// Run-length encodes one row into `out` (or, with no output, only measures
// it). Answers the encoded size; 0 for an empty row or no source, and 0
// when the encoding would not fit in 65535 bytes (refused: the output then
// holds an incomplete encoding that must not be sent).
WORD rc_RleEncode(BYTE* out, const BYTE* src, WORD count);

// Copies the row and then the pad bytes to `out`; answers the position
// behind them, or none for a missing argument.
BYTE* rc_AppendRawRow(BYTE* out, const BYTE* row, DWORD rowLength, const BYTE* pad,
                      DWORD padLength);

// Run-length encodes the row to `out`, then copies the already encoded pad
// bytes behind it. Adds the row's encoded size (not the pad's, which the
// caller counts itself) to *total. Answers the position behind the pad, or
// none when an argument is missing or the row was refused (*total is then
// unchanged).
BYTE* rc_AppendRleRow(BYTE* out, const BYTE* row, WORD rowLength, const BYTE* encodedPad,
                      DWORD encodedPadLength, DWORD* total);

// Writes one delta-row command: `count` (1..8) replacement bytes placed
// `offset` bytes after the end of the previous replacement. Answers the
// bytes written, 0 for a bad argument.
DWORD rc_DeltaRowCommand(BYTE* out, const BYTE* replacement, DWORD offset, DWORD count);

// Delta-row encodes one row against the seed row: a 2-byte command count
// (low byte first), then the commands. Answers that count plus 2 (2 for a
// row equal to its seed), or 0 for a bad argument or a row whose commands
// would not fit in 65535 bytes (refused).
DWORD rc_DeltaRowEncode(BYTE* out, const BYTE* row, const BYTE* seed, DWORD rowLength);

// Delta-row encodes the row to `out`, adds its size to *total and copies the
// row into the seed row. Answers the position behind the encoded row, or
// none when an argument is missing or the row was refused (*total and the
// seed row are then unchanged).
BYTE* rc_AppendDeltaRow(BYTE* out, const BYTE* row, BYTE* seed, DWORD rowLength, DWORD* total);
