// The device probe: what is on a bidirectional port, from its IEEE 1284
// device ID (through the port monitor on local ports, over SNMP on network
// ports), matched against the model table; and the network address of a
// port.
#pragma once
#include "lm_module.h"

struct LmPortContext;

// 1 when the device on the port is recognised as the own model; marks the
// port silent when nothing answers.
BOOL LmProbeDevice(LmPortContext* port);
BOOL LmProbeNetworkDevice(LmPortContext* port);
// The model field of a device ID (the text is written into) against the
// model table; sets the port's device mask. 1 when the model is known.
BOOL LmMatchDeviceModel(LmPortContext* port, char* device_id);
// A device ID is complete: non-empty, ending in ';' with at most 256
// spaces after it.
bool LmDeviceIdValid(const char* text);
// Reads what the printer sends on its own (replies to the monitor's
// subscriptions and queries) and hands it reply by reply to the parser; a
// reply cut by the end of a read is carried to the next. 1 when the reader
// ran (or the port has no back channel), 0 when the port could not be read.
BOOL LmReadBackChannel(LmPortContext* port, bool publish);
// Bounds of one reader call: the reads it makes while the printer keeps
// talking, and the text it carries while a reply does not end.
constexpr DWORD kLmBackChannelReads = 64;
constexpr DWORD kLmCarriedReplyMax = 64 * 1024;

// The port's network address as a heap text (LmFreeA), or null.
char* LmGetPortAddress(const WCHAR* port_name);
