// The user and the computer a job names as its owner (the PJL job
// attributes of both drivers, the spooled job's owner): the real user of
// the command and this host, as Windows would name them, set in the
// platform before anything is installed or printed.
#pragma once

#include <string>

// UTF-16 of UTF-8 text (a file's name, a user's), as the platform takes
// names.
std::u16string pp_Utf16(const std::string& text);

// The name Windows gives a computer of host name `host`: its first label,
// in capitals, cut to the 15 characters of a computer name. Empty for an
// empty host name.
std::u16string pp_ComputerName(const std::string& host);

// Sets the platform's user name to the real user's (from the user
// database; the user's number where it has no entry) and its computer
// name to this host's (pp_ComputerName). The user's settings stay where
// the system root keeps them: under the user's own name when it holds
// some there, else under the name every user of the root had before
// users were told apart ("User", the platform's default), when it holds
// settings under it.
void pp_UseRealIdentity();
