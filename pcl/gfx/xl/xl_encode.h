// The data-type layer of the PCL XL writer: raw writers and typed encoders
// that put bytes, integers, floats, tagged values, attribute identifiers
// and embedded-data lengths into the job's output stream, low byte first.
// Every function takes the Pdev whose output stream receives the bytes and
// answers 0, or -1 as soon as a write failed (a composite value stops at
// the first failed write; what was written stays in the stream).
#pragma once

#include <platform/win32.h>

struct Pdev;

// Raw writers (no tag).
int xl_WriteByte(Pdev* pdev, BYTE value);
int xl_WriteUInt16Raw(Pdev* pdev, WORD value);
int xl_WriteUInt32Raw(Pdev* pdev, DWORD value);
int xl_WriteReal32Raw(Pdev* pdev, FLOAT value);
// A run of bytes as given (PJL text, the stream header line, image, JPEG
// and pattern data); -1 also for a missing source of a non-empty run.
int xl_WriteBytes(Pdev* pdev, DWORD length, const void* source);
// An operator tag.
int xl_PutOperator(Pdev* pdev, BYTE op);

// Typed values: the tag, then the value.
int xl_PutUByte(Pdev* pdev, BYTE value);
int xl_PutUInt16(Pdev* pdev, WORD value);
int xl_PutUInt32(Pdev* pdev, DWORD value);
int xl_PutSInt16(Pdev* pdev, SHORT value);
int xl_PutReal32(Pdev* pdev, FLOAT value);
int xl_PutUByteXy(Pdev* pdev, BYTE x, BYTE y);
int xl_PutUInt16Xy(Pdev* pdev, WORD x, WORD y);
int xl_PutSInt16Xy(Pdev* pdev, SHORT x, SHORT y);
int xl_PutReal32Xy(Pdev* pdev, FLOAT x, FLOAT y);
int xl_PutUByteBox(Pdev* pdev, BYTE x1, BYTE y1, BYTE x2, BYTE y2);
int xl_PutSInt16Box(Pdev* pdev, SHORT x1, SHORT y1, SHORT x2, SHORT y2);

// The smallest pair or box: ubyte while every value, read as unsigned
// 16-bit, is below 256; else sint16.
int xl_PutXy(Pdev* pdev, SHORT x, SHORT y);
int xl_PutBox(Pdev* pdev, SHORT x1, SHORT y1, SHORT x2, SHORT y2);

// Array heads (the tag, then the count as a ubyte below 256, else a uint16)
// and whole arrays (head, then the elements).
int xl_PutUByteArrayHead(Pdev* pdev, WORD count);
int xl_PutUInt16ArrayHead(Pdev* pdev, WORD count);
int xl_PutSInt16ArrayHead(Pdev* pdev, WORD count);
int xl_PutUByteArray(Pdev* pdev, WORD count, const BYTE* elements);
int xl_PutUInt16Array(Pdev* pdev, WORD count, const WORD* elements);
int xl_PutSInt16Array(Pdev* pdev, WORD count, const SHORT* elements);

// An attribute identifier: F8 and one byte below 256, else F9 and two.
int xl_PutAttrId(Pdev* pdev, WORD id);
// An embedded-data length: FB and one byte below 256, else FA and four.
int xl_PutDataLength(Pdev* pdev, DWORD length);
// The length as by xl_PutDataLength, then the bytes.
int xl_PutEmbeddedData(Pdev* pdev, DWORD length, const void* data);
