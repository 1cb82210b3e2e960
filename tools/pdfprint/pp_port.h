// Printing to a printer's port: the job the driver made goes through the
// installed printer's language monitor and the platform's TCP port monitor
// to a printer at HOST:PORT (raw TCP), as the spooler would send it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The printer's usual raw port.
inline constexpr std::uint16_t kRawPrinterPort = 9100;

// "HOST" or "HOST:PORT" (1 to 65535; default 9100): false for anything else.
bool pp_ParsePort(const std::string& text, std::string& host, std::uint16_t& port);

// Sends `bytes` (the driver's job) as a job of the installed printer to
// the printer at the address, through the language monitor, and waits
// until the printer has taken it. Answers an error line, or empty.
std::string pp_SendToPort(const std::string& address, const std::vector<std::uint8_t>& bytes,
                          const std::u16string& documentName);
