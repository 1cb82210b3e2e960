// Printing to a printer's port: the job the driver made goes through the
// installed printer's language monitor and the platform's TCP port monitor
// to a printer at HOST:PORT (raw TCP), as the spooler would send it.
#pragma once

#include "pp_options.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The printer's usual raw port.
inline constexpr std::uint16_t kRawPrinterPort = 9100;

// "HOST" or "HOST:PORT" (1 to 65535; default 9100): false for anything else.
bool pp_ParsePort(const std::string& text, std::string& host, std::uint16_t& port);

// Options of the port road that do not go with the others given: -o
// with --port (the job goes to the printer, into no file), --port-timeout
// or --snmp-community without --port. The line refusing them, or empty.
std::string pp_CheckPortOptions(const PrintOptions& options);

// How long a printer may take nothing of the job or of its end, while it
// reports idle or nothing, before the job is given up; and how long a
// printer that follows the job may, once it has it, report idle or nothing
// and say nothing new of the job before the command stops waiting for it
// (seconds).
inline constexpr unsigned kPortTimeoutDefault = 60;

// What the printer at a port said of itself when it was asked before its
// job was made: whether it answered the language monitor's device query
// over SNMP, and its device ID then; the address the query and the job go
// to, the port of its SNMP agent and the read community the query went
// with (the one given, else the one kept, else the monitor's own).
struct PortAnswer {
  bool asked = false;
  bool answered = false;
  std::string deviceId;
  std::string ip;
  std::uint16_t agentPort = 0;
  std::string community;
  // Whether the answer names the model of the drivers.
  bool OwnModel() const;
};

// Asks the printer at `address` the language monitor's device query, up
// to three times a second apart, keeping `community` on the system root
// first when one is given. An error line (an address that does not read or
// resolve, a community that cannot be kept), or empty with `answer` filled.
std::string pp_AskPortPrinter(const std::string& address, const std::string& community,
                              PortAnswer& answer);

// What the command does while a job goes to the port: the time-out, and
// where the printer's reports go ("printer: Ready"), one line each.
struct PortWatch {
  unsigned timeoutSeconds = kPortTimeoutDefault;
  std::function<void(const std::string&)> status;
  // The installed printer whose driver made the job (empty: the PCL XL
  // printer), and the read community of the printer's SNMP agent to keep
  // (empty: the one kept, else the monitor's default).
  std::u16string printer;
  std::string community;
  // The printer's answer when it was asked before its job was made
  // (pp_AskPortPrinter): then it is not asked again, and its address is
  // the one it answered at. Null: asked as the job goes.
  const PortAnswer* answer = nullptr;
  // Where an interruption once the job is delivered says so, from the
  // signal's handler: the standard error the command's caller gave it (a
  // capture of the libraries' messages, or the relay to a watch that the
  // same interruption ends, would lose the line).
  int interruptionFd = 2;
};

// How a job sent to a printer's port ended: printed (or delivered to a
// printer that follows no job) with no error line; failed, with a line
// naming the printer and what went wrong, with what it last reported (or
// that it reports nothing over SNMP) once it had taken the connection; or
// delivered to a printer that follows the job but did not report it
// printed (`unconfirmed`): whether it printed is not known, and the job is
// not to be sent again.
struct PortResult {
  std::string error;
  bool unconfirmed = false;
};

// The printer of the port at `address` that prints with the driver of the
// installed printer `printer` (pp_SendToPort adds it); empty for an
// address that does not read.
std::u16string pp_PortPrinterName(const std::u16string& printer, const std::string& address);

// The setting a person gave the command that a registry value holds, as
// the line asking for it again names it ("the SNMP community kept with
// --snmp-community"); empty for a value that holds none. `key` and `name`
// as a repair of the registry read them (ctl::SalvagedValue).
std::string pp_KeptSettingOf(const std::u16string& key, const std::u16string& name);

// Takes away the printers of ports the command added (each is added again
// at its next print), as when what their installation wrote on the system
// root was lost.
void pp_RemovePortPrinters();

// Sends `bytes` (the driver's job) to the printer at the address as a job
// of a printer of that port with the installed printer's driver (one per
// port, so that commands printing to other ports at the same time never
// share it), through the driver's language monitor when it has one, and
// waits until the job is printed (docs/printing.md, "When a job is
// delivered and printed", is the rule). The printer is bound to the status
// manager, and its status shown, only when it answers the monitor's device
// query over SNMP. The job leaves the spool folder whatever the end.
PortResult pp_SendToPort(const std::string& address, const std::vector<std::uint8_t>& bytes,
                         const std::u16string& documentName, const PortWatch& watch = {});
