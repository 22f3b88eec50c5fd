// dtesk_docs: writes the manual page dtesk(1) and the bash completion of dtesk from the command
// line's own definitions, so that neither can name a command or an option dtesk does not have.
//
//   dtesk_docs MAN_TEMPLATE MAN_OUT COMPLETION_TEMPLATE COMPLETION_OUT VERSION DATE
//
// The templates hold what the definitions do not (the description, exit status, JSON shapes and
// examples of the manual; the completion's logic); the generator fills in their @NAME@ fields.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "dtesk/format_descriptor.h"

namespace {

using dtesk::cli::CommandLine;

// Text as roff shows it literally: backslashes and minus signs escaped, no line taken for a
// request.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::vector<const CLI::App*> Commands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App*) { return true; });
}

bool TakesValue(const CLI::Option* option) { return option->get_items_expected_max() > 0; }

std::vector<const CLI::Option*> Named(const CLI::App& app) {
  return app.get_options([](const CLI::Option* o) { return !o->get_positional(); });
}

std::vector<const CLI::Option*> Positionals(const CLI::App& app) {
  return app.get_options([](const CLI::Option* o) { return o->get_positional(); });
}

std::vector<std::string> Spellings(const CLI::Option* option) {
  std::vector<std::string> names;
  for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  return names;
}

// The value an option takes, as help shows it (TEXT, N, L:=DIR).
std::string ValueName(const CLI::Option* option) {
  std::string type = option->get_type_name();
  const std::size_t space = type.find(' ');
  return space == std::string::npos ? type : type.substr(0, space);
}

bool IsHelp(const CLI::Option* option) {
  return option->get_lnames() == std::vector<std::string>{"help"};
}

// A .TP item of an option: its spellings, its value and its description.
std::string OptionItem(const CLI::Option* option) {
  std::string item = ".TP\n";
  const char* separator = "";
  for (const std::string& name : Spellings(option)) {
    item += separator + ("\\fB" + Roff(name) + "\\fR");
    separator = ", ";
  }
  if (TakesValue(option)) item += " \\fI" + Roff(ValueName(option)) + "\\fR";
  return item + "\n" + Roff(option->get_description()) + "\n";
}

std::string OptionItems(const CLI::App& app) {
  std::string items;
  for (const CLI::Option* option : Named(app)) items += OptionItem(option);
  return items;
}

// Each command under a heading of its own: its synopsis, what it does, its arguments and options.
std::string CommandSections(const CLI::App& app) {
  std::ostringstream out;
  for (const CLI::App* command : Commands(app)) {
    out << ".SS " << Roff(command->get_name()) << "\n";
    out << ".B dtesk\n.RI [ options ]\n.B " << Roff(command->get_name()) << "\n";
    for (const CLI::Option* positional : Positionals(*command)) {
      const std::string name = Roff(positional->get_name(true));
      out << (positional->get_required() ? ".I " + name : ".RI [ " + name + " ]") << "\n";
    }
    out << ".RI [ options ]\n.PP\n" << Roff(command->get_description()) << ".\n";
    for (const CLI::Option* positional : Positionals(*command)) {
      out << ".TP\n\\fI" << Roff(positional->get_name(true)) << "\\fR\n"
          << Roff(positional->get_description()) << "\n";
    }
    for (const CLI::Option* option : Named(*command)) {
      if (!IsHelp(option)) out << OptionItem(option);  // described with the program's options
    }
  }
  return out.str();
}

std::string Join(const std::vector<std::string>& words, const std::string& separator = " ") {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined += separator;
    joined += word;
  }
  return joined;
}

// The completion's case arms: each command's options (-h, --help is among the program's).
std::string CompletionCommandOptions(const CLI::App& app) {
  std::ostringstream out;
  for (const CLI::App* command : Commands(app)) {
    std::vector<std::string> names;
    for (const CLI::Option* option : Named(*command)) {
      if (IsHelp(option)) continue;
      for (const std::string& name : Spellings(option)) names.push_back(name);
    }
    out << "    " << command->get_name() << ") echo \"" << Join(names) << "\" ;;\n";
  }
  return out.str();
}

// The options of the program and of every command that take a value; numbers apart, since a
// number is not completed and any other value is completed as a file name.
std::string ValueOptions(const CLI::App& app, bool numbers) {
  std::vector<std::string> names;
  auto collect = [&names, numbers](const CLI::App& from) {
    for (const CLI::Option* option : Named(from)) {
      if (!TakesValue(option) || (ValueName(option) == "N") != numbers) continue;
      for (const std::string& name : Spellings(option)) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      }
    }
  };
  collect(app);
  for (const CLI::App* command : Commands(app)) collect(*command);
  return Join(names);
}

std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& fields) {
  for (const auto& [name, value] : fields) {
    const std::string marker = "@" + name + "@";
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + value.size())) {
      text.replace(at, marker.size(), value);
    }
  }
  return text;
}

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: dtesk_docs MAN_TEMPLATE MAN_OUT COMPLETION_TEMPLATE COMPLETION_OUT "
                 "VERSION DATE\n";
    return 2;
  }
  try {
    CommandLine line;
    std::vector<std::string> commands;
    for (const CLI::App* command : Commands(line.app)) commands.push_back(command->get_name());
    std::vector<std::string> globals;
    for (const CLI::Option* option : Named(line.app)) {
      for (const std::string& name : Spellings(option)) globals.push_back(name);
    }
    std::vector<std::string> formats;
    for (const dtesk::FormatDescriptor* format : dtesk::AllFormats())
      formats.emplace_back(format->name);

    WriteAll(argv[2], Fill(ReadAll(argv[1]), {{"VERSION", argv[5]},
                                              {"DATE", argv[6]},
                                              {"GLOBAL_OPTIONS", OptionItems(line.app)},
                                              {"COMMANDS", CommandSections(line.app)},
                                              {"FORMATS", Roff(Join(formats, ", "))}}));
    WriteAll(argv[4],
             Fill(ReadAll(argv[3]), {{"COMMANDS", Join(commands)},
                                     {"GLOBAL_OPTIONS", Join(globals)},
                                     {"COMMAND_OPTIONS", CompletionCommandOptions(line.app)},
                                     {"NUMBER_OPTIONS", ValueOptions(line.app, true)},
                                     {"TEXT_OPTIONS", ValueOptions(line.app, false)},
                                     {"FORMATS", Join(formats)}}));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "dtesk_docs: " << e.what() << "\n";
    return 1;
  }
}
