// The data-type layer of the PCL XL writer: raw writers and typed encoders
// that put bytes, integers, floats, tagged values, attribute identifiers
// and embedded-data lengths into the job's output stream, low byte first.
// Every function takes the writer whose output stream receives the bytes and
// answers 0, or -1 as soon as a write failed (a composite value stops at
// the first failed write; what was written stays in the stream).
#pragma once

#include <platform/win32.h>

struct XlWriter;

// Raw writers (no tag).
int xl_WriteByte(XlWriter* xw, BYTE value);
int xl_WriteUInt16Raw(XlWriter* xw, WORD value);
int xl_WriteUInt32Raw(XlWriter* xw, DWORD value);
int xl_WriteReal32Raw(XlWriter* xw, FLOAT value);
// A run of bytes as given (PJL text, the stream header line, image, JPEG
// and pattern data); -1 also for a missing source of a non-empty run.
int xl_WriteBytes(XlWriter* xw, DWORD length, const void* source);
// An operator tag.
int xl_PutOperator(XlWriter* xw, BYTE op);

// Typed values: the tag, then the value.
int xl_PutUByte(XlWriter* xw, BYTE value);
int xl_PutUInt16(XlWriter* xw, WORD value);
int xl_PutUInt32(XlWriter* xw, DWORD value);
int xl_PutSInt16(XlWriter* xw, SHORT value);
int xl_PutReal32(XlWriter* xw, FLOAT value);
int xl_PutUByteXy(XlWriter* xw, BYTE x, BYTE y);
int xl_PutUInt16Xy(XlWriter* xw, WORD x, WORD y);
int xl_PutSInt16Xy(XlWriter* xw, SHORT x, SHORT y);
int xl_PutReal32Xy(XlWriter* xw, FLOAT x, FLOAT y);
int xl_PutUByteBox(XlWriter* xw, BYTE x1, BYTE y1, BYTE x2, BYTE y2);
int xl_PutSInt16Box(XlWriter* xw, SHORT x1, SHORT y1, SHORT x2, SHORT y2);

// The smallest pair or box: ubyte while every value, read as unsigned
// 16-bit, is below 256; else sint16.
int xl_PutXy(XlWriter* xw, SHORT x, SHORT y);
int xl_PutBox(XlWriter* xw, SHORT x1, SHORT y1, SHORT x2, SHORT y2);

// Array heads (the tag, then the count as a ubyte below 256, else a uint16)
// and whole arrays (head, then the elements).
int xl_PutUByteArrayHead(XlWriter* xw, WORD count);
int xl_PutUInt16ArrayHead(XlWriter* xw, WORD count);
int xl_PutSInt16ArrayHead(XlWriter* xw, WORD count);
int xl_PutUByteArray(XlWriter* xw, WORD count, const BYTE* elements);
int xl_PutUInt16Array(XlWriter* xw, WORD count, const WORD* elements);
int xl_PutSInt16Array(XlWriter* xw, WORD count, const SHORT* elements);

// An attribute identifier: F8 and one byte below 256, else F9 and two.
int xl_PutAttrId(XlWriter* xw, WORD id);
// An embedded-data length: FB and one byte below 256, else FA and four.
int xl_PutDataLength(XlWriter* xw, DWORD length);
// The length as by xl_PutDataLength, then the bytes.
int xl_PutEmbeddedData(XlWriter* xw, DWORD length, const void* data);
