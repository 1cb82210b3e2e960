// Programs of the host the tests run: found on the PATH and run without a
// shell, and the PostScript interpreter that also writes PCL XL (a writer
// nobody here wrote, to compare with).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorn::testing {

// The full path of an executable program found on the PATH, or empty.
std::string FindProgram(const std::string& name);
// Runs args[0] (a full path) with its arguments, without a shell, and
// waits for it: its exit status, or -1 when it could not run or did not
// end by itself.
int RunProgram(const std::vector<std::string>& args);

// The system's PostScript interpreter: its path, or empty when it is not
// installed (the tests that need it skip).
std::string FindPostScriptInterpreter();
// Has the interpreter run program (a PostScript file) through its output
// device into output, with the options given: its exit status.
int RunPostScript(const std::string& interpreter, const std::string& device,
                  const std::filesystem::path& program, const std::filesystem::path& output,
                  const std::vector<std::string>& options = {});

}  // namespace vorn::testing
