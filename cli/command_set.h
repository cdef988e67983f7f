#pragma once

// qvpal's commands, one source each: the help text and the command itself.

#include <filesystem>
#include <iosfwd>
#include <string_view>

#include "cli/command_options.h"

namespace qvpal_cli {

extern const std::string_view LIST_HELP;
extern const std::string_view EXPORT_HELP;
extern const std::string_view IMPORT_HELP;
extern const std::string_view DIFF_HELP;
extern const std::string_view CHECK_HELP;
extern const std::string_view RENDER_HELP;

int RunList(const Options& options, const std::filesystem::path& program_dir, std::ostream& out,
            std::ostream& err);
int RunExport(const Options& options, const std::filesystem::path& program_dir, std::ostream& out,
              std::ostream& err);
int RunImport(const Options& options, const std::filesystem::path& program_dir, std::istream& in,
              std::ostream& out, std::ostream& err);
int RunDiff(const Options& options, const std::filesystem::path& program_dir, std::ostream& out,
            std::ostream& err);
int RunCheck(const Options& options, const std::filesystem::path& program_dir, std::ostream& out,
             std::ostream& err);
int RunRender(const Options& options, const std::filesystem::path& program_dir, std::ostream& out,
              std::ostream& err);

} // namespace qvpal_cli
