/*
 * Builds the HTML page of an inventory as one string. InventoryPage calls the Append functions in
 * the order of the page, and each adds its markup to the end of the same string, so every tag
 * opened must be closed before the next function runs. Texts of the walk pass through EscapeHtml,
 * mostly by way of AppendElement, and those in the code page pass through Utf8 before that. The
 * script at the end finds the table and its controls by the ids, classes and cell positions
 * written here, so markup, style and script have to change together.
 */
#include "scan_page.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "dtesk/format_descriptor.h"
#include "dtesk/path_kinds.h"
#include "dtesk/tables.h"
#include "dtesk/version.h"
#include "options.h"
#include "scan.h"

namespace dtesk::cli {

namespace {

// The length of the well-formed UTF-8 character at text[at], 0 when the bytes there are not one
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  // Read as unsigned, because a plain char may be signed and bytes from 0x80 up would then compare
  // as negative numbers.
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // `at` must lie inside the text; nothing checks it here.
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte; the later ones are 0x80 to 0xBF
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms. They end in the last
  // branch, with stray continuation bytes and leads above 0xF4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 A0 80 is U+0800, the first character that needs three bytes, so a smaller second byte
    // would be overlong. ED 9F BF is U+D7FF, the last one before the surrogates.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 90 80 80 is U+10000, the first character that needs four bytes, and F4 8F BF BF is
    // U+10FFFF, the last there is.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Checked before the loop, so that it never reads past the end of a text that stops in the
  // middle of a character.
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    // The narrowed range holds for the second byte alone. E2 82 AC passes and gives 3; E0 80 AF
    // fails at its second byte, which is below 0xA0.
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// Code page texts must come through here before they are escaped: EscapeHtml reads its input as
// UTF-8 and would replace bytes that do not fit with U+FFFD.
std::string Utf8(const std::string& codePageText) {
  return ToUtf8(codePageText.data(), codePageText.size());
}

// The name is a view that is written unescaped, so it should be a literal; only the value may hold
// text of the tree.
struct Attribute {
  std::string_view name;
  std::string value;  // as it is meant, before escaping
};

// Appends an element with `text` and `attributes`, both escaped.
void AppendElement(std::string& page, std::string_view tag, std::string_view text,
                   const std::vector<Attribute>& attributes = {}) {
  // Tag and attribute names go in as they are. The text is escaped, so an element that holds other
  // elements cannot be made with this function; AppendErrorCell writes its outer tags by hand for
  // that reason.
  page += '<';
  page += tag;
  for (const Attribute& attribute : attributes) {
    page += ' ';
    page += attribute.name;
    page += "=\"";
    page += EscapeHtml(attribute.value);
    page += '"';
  }
  page += '>';
  page += EscapeHtml(text);
  page += "</";
  page += tag;
  page += '>';
}

// The columns of the entries' table, in order. A cell's data-sort attribute, where it has one, is
// what the column sorts by instead of the cell's text.
constexpr std::string_view kColumns[] = {
    "#",          "Format",        "Kind",           "Path",
    "Project",    "Project title", "Sub-project",    "Sub-project title",
    "Extra text", "CPU",           "Files per kind", "Recorded error",
};

std::string KindText(const InventoryEntry& entry) {
  std::string text(PathKindWord(entry.pathKind));
  // The optional is tested before it is dereferenced, and the exact kind is named only where it
  // differs from the general one.
  if (entry.exactPathKind && *entry.exactPathKind != entry.pathKind)
    text += " (exact: " + std::string(PathKindWord(*entry.exactPathKind)) + ")";
  return text;
}

// Serves both the sort key of the files cell and the totals, so the two count files the same way.
std::size_t FileCount(const InventoryEntry& entry) {
  std::size_t total = 0;
  for (const auto& [kind, count] : entry.files) total += count;
  return total;
}

// The names a kind's files have ("*.cuv", "param.syf"), "" where its row names none.
std::string NamesOfKind(const FormatDescriptor& format, int kind) {
  // The kind indexes the table directly, so a number outside it gets no name instead of a read
  // beyond the last row.
  if (kind < 0 || static_cast<std::size_t>(kind) >= format.kindCount) return {};
  const S_RawFileInf& row = format.kinds[kind];
  // The row's pointers may be null, and a std::string must not be built from a null pointer.
  const std::string name = row.lpszName != nullptr ? row.lpszName : "";
  const std::string extension = row.lpszExt != nullptr ? row.lpszExt : "";
  if (name.empty() && extension.empty()) return {};
  // A row with only an extension gets a star: no name and ".cuv" give "*.cuv". The directory is
  // put in front without a separator, so it has to bring its own.
  return Utf8((row.lpszDir != nullptr ? row.lpszDir : "") + (name.empty() ? "*" : name) +
              extension);
}

// "5:3 6:1" as the text output shows it, and for the tooltip the same with each kind's file names.
void AppendFilesCell(std::string& page, const InventoryEntry& entry) {
  // Both strings grow in the same loop. Counts of 3 for kind 5 and 1 for kind 6 give "5:3 6:1" in
  // the cell and, when only kind 5 has names, "kind 5 (*.cuv): 3 files, kind 6: 1 file" in the
  // tooltip.
  std::string text;
  std::string explained;
  for (const auto& [kind, count] : entry.files) {
    if (!text.empty()) {
      text += ' ';
      explained += ", ";
    }
    text += std::to_string(kind) + ":" + std::to_string(count);
    explained += "kind " + std::to_string(kind);
    const std::string names = NamesOfKind(*entry.format, kind);
    if (!names.empty()) explained += " (" + names + ")";
    explained += ": " + std::to_string(count) + (count == 1 ? " file" : " files");
  }
  // Sorts by the total, so "5:3 6:1" counts as 4. An entry without files shows "none" and sorts as
  // 0.
  AppendElement(page, "td", text.empty() ? "none" : text,
                {{"data-sort", std::to_string(FileCount(entry))},
                 {"title", explained.empty() ? "no files" : explained}});
}

// What kind of error, with its numbers, for the line under the message.
std::string ErrorDetail(const RecordedError& error) {
  switch (error.type) {
    case RecordedError::Type::kCode:
      return "code " + std::to_string(error.code) + ", level " + std::to_string(error.level);
    case RecordedError::Type::kFile: {
      std::string detail = "file error, OS error " + std::to_string(error.osError) + ", cause " +
                           std::to_string(error.cause) + ", kind " + std::to_string(error.kind);
      // The file is named only when the error recorded one.
      if (!error.file.empty()) detail += ", file " + Utf8(error.file);
      return detail;
    }
    case RecordedError::Type::kMemory:
      return "memory exhausted, level " + std::to_string(error.level);
  }
  // Reached only by a type outside the cases above; the switch has no default.
  return {};
}

void AppendErrorCell(std::string& page, const std::optional<RecordedError>& error) {
  if (!error) {
    // The empty cell keeps the row as long as the others. It has no data-sort, so the script sorts
    // it by its empty text.
    page += "<td></td>";
    return;
  }
  const std::string message = Utf8(error->message);
  // The sort key is the message alone; without it the script would take the whole text of the
  // cell, detail included.
  page += "<td data-sort=\"" + EscapeHtml(message) + "\">";
  AppendElement(page, "span", message, {{"class", "message"}});
  AppendElement(page, "small", ErrorDetail(*error));
  page += "</td>";
}

// The cells must follow the order and number of kColumns, because the script finds a row's cell by
// the position of the heading clicked.
void AppendEntryRow(std::string& page, const InventoryEntry& entry, std::size_t number) {
  // The style marks rows by this class, and the "only entries with a recorded error" box tests for
  // it.
  page += entry.error ? "<tr class=\"error\">" : "<tr>";
  AppendElement(page, "td", std::to_string(number));
  AppendElement(page, "td", entry.format->label);
  AppendElement(page, "td", KindText(entry),
                {{"title", "pathKind " + std::to_string(entry.pathKind)}});
  // The POSIX path is not in the code page, so it skips Utf8; EscapeHtml replaces whatever in it
  // is not well-formed UTF-8.
  AppendElement(page, "td", Utf8(entry.path), {{"title", entry.posixPath}});
  // Pointers, because a braced list of strings would copy all five for each row.
  for (const std::string* text : {&entry.projectName, &entry.projectTitle, &entry.subProjectName,
                                  &entry.subProjectTitle, &entry.extraText}) {
    AppendElement(page, "td", Utf8(*text));
  }
  // Either a type or a name is enough to show the CPU. The sort key is written in both cases, so a
  // blank cell sorts as 0.
  const bool hasCpu = entry.cpuType != 0 || !entry.cpuName.empty();
  AppendElement(page, "td", hasCpu ? FormatCpu(entry) : "",
                {{"data-sort", std::to_string(entry.cpuType)}});
  AppendFilesCell(page, entry);
  AppendErrorCell(page, entry.error);
  page += "</tr>\n";
}

// Written even when there are no entries, since the script takes the table, its body and the three
// controls for granted and would stop at the first one absent.
void AppendEntries(std::string& page, const InventoryResult& walk) {
  page += "<section>\n<h2>Projects and sub-projects</h2>\n";
  page +=
      "<p class=\"controls\"><label>Filter <input id=\"filter\" type=\"search\" "
      "placeholder=\"words in any column\" autocomplete=\"off\"></label> <label><input "
      "id=\"errors-only\" type=\"checkbox\"> only entries with a recorded error</label> "
      "<output id=\"shown\"></output></p>\n";
  page += "<table id=\"entries\">\n<thead><tr>";
  // The script attaches its click handler to the button inside each heading, so a heading without
  // one would break it.
  for (std::string_view column : kColumns) {
    page += "<th scope=\"col\"><button type=\"button\">";
    page += EscapeHtml(column);
    page += "</button></th>";
  }
  page += "</tr></thead>\n<tbody>\n";
  // Numbers start at 1 and follow the order of the walk, so sorting by the first column brings
  // that order back.
  for (std::size_t i = 0; i < walk.entries.size(); ++i)
    AppendEntryRow(page, walk.entries[i], i + 1);
  page += "</tbody>\n</table>\n</section>\n";
}

// Everything starts at zero, so totals that nothing was added to are ready to print. An entry
// whose kind is neither project nor sub-project counts in `entries` alone, so the two need not add
// up to it.
struct FormatTotals {
  std::size_t entries = 0;
  std::size_t projects = 0;
  std::size_t subProjects = 0;
  std::size_t errors = 0;
  std::size_t files = 0;

  void Add(const InventoryEntry& entry) {
    ++entries;
    projects += entry.pathKind == attributes::kProject ? 1 : 0;
    subProjects += entry.pathKind == attributes::kSubProject ? 1 : 0;
    errors += entry.error ? 1 : 0;
    files += FileCount(entry);
  }
};

void AppendTotalsRow(std::string& page, std::string_view label, const FormatTotals& totals) {
  page += totals.errors > 0 ? "<tr class=\"error\">" : "<tr>";
  AppendElement(page, "th", label, {{"scope", "row"}});
  // The order must match the headings that AppendTotals writes.
  for (std::size_t value :
       {totals.entries, totals.projects, totals.subProjects, totals.errors, totals.files}) {
    AppendElement(page, "td", std::to_string(value));
  }
  page += "</tr>\n";
}

void AppendTotals(std::string& page, const InventoryResult& walk) {
  page += "<section>\n<h2>Totals per format</h2>\n<table id=\"totals\">\n<thead><tr>";
  for (std::string_view heading :
       {"Format", "Entries", "Projects", "Sub-projects", "With a recorded error", "Files"}) {
    AppendElement(page, "th", heading, {{"scope", "col"}});
  }
  page += "</tr></thead>\n<tbody>\n";
  // Keyed by the descriptor's address: an entry is counted in its format's row only if it points
  // to the same object that AllFormats lists.
  std::map<const FormatDescriptor*, FormatTotals> byFormat;
  FormatTotals all;
  for (const InventoryEntry& entry : walk.entries) {
    byFormat[entry.format].Add(entry);
    all.Add(entry);
  }
  // Rows follow AllFormats, not the map's order by address. A format without entries is created by
  // the lookup and gets a row of zeros.
  for (const FormatDescriptor* format : AllFormats())
    AppendTotalsRow(page, format->label, byFormat[format]);
  page += "</tbody>\n<tfoot>\n";
  AppendTotalsRow(page, "All formats", all);
  page += "</tfoot>\n</table>\n</section>\n";
}

void AppendUnreadable(std::string& page, const InventoryResult& walk) {
  // The whole section is left out when every directory could be read.
  if (walk.unreadable.empty()) return;
  page += "<section>\n<h2>Directories that could not be read</h2>\n<table id=\"unreadable\">\n";
  page += "<thead><tr>";
  for (std::string_view heading : {"POSIX path", "Path", "OS error", "Message"})
    AppendElement(page, "th", heading, {{"scope", "col"}});
  page += "</tr></thead>\n<tbody>\n";
  for (const UnreadableDirectory& directory : walk.unreadable) {
    page += "<tr class=\"error\">";
    AppendElement(page, "td", directory.posixPath);
    // The code page path is optional, while the POSIX path beside it is there for each directory.
    AppendElement(page, "td", directory.path ? Utf8(*directory.path) : "(none in the code page)");
    AppendElement(page, "td", std::to_string(directory.osError));
    AppendElement(page, "td", UnreadableMessage(directory));
    page += "</tr>\n";
  }
  page += "</tbody>\n</table>\n</section>\n";
}

std::string Summary(const InventoryResult& walk) {
  std::size_t errors = 0;
  for (const InventoryEntry& entry : walk.entries) errors += entry.error ? 1 : 0;
  return CountsLine(walk) + "; " + std::to_string(errors) + " with a recorded error";
}

// The nth-child rules count columns: 1 to 3, 10 (CPU) and 11 (files per kind) do not wrap, so they
// must move when kColumns changes. The second tr.error selector is there to outweigh the stripe of
// even rows. The text goes into the page unescaped and must not contain a closing style tag.
constexpr std::string_view kStyle = R"css(
:root { color-scheme: light; font: 14px/1.4 system-ui, sans-serif; color: #1b1b1b; }
body { margin: 1.5em; }
h1 { font-size: 1.4em; margin: 0 0 .3em; }
h2 { font-size: 1.15em; margin: 1.4em 0 .5em; }
code { font-size: .95em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #c8ccd0; padding: .25em .5em; text-align: left; vertical-align: top; }
thead th { background: #e9edf1; position: sticky; top: 0; }
tbody tr:nth-child(even) { background: #f6f8fa; }
#totals td { text-align: right; }
#totals tfoot { font-weight: bold; }
#entries th button { all: unset; cursor: pointer; white-space: nowrap; }
#entries th button:focus-visible { outline: 2px solid #1f6feb; }
#entries th[aria-sort=ascending] button::after { content: " \25B2"; }
#entries th[aria-sort=descending] button::after { content: " \25BC"; }
#entries td:nth-child(-n+3), #entries td:nth-child(10), #entries td:nth-child(11) { white-space: nowrap; }
tr.error, tbody tr.error:nth-child(even) { background: #fdecea; }
tr.error td:first-child, tr.error th:first-child { box-shadow: inset 4px 0 #c62828; }
tr.error .message { color: #a31515; font-weight: bold; }
tr.error .message::before { content: "\26A0  "; }
td small { display: block; color: #5a5f66; }
.controls { display: flex; gap: 1.5em; align-items: center; }
#filter { width: 22em; }
footer { margin-top: 2em; color: #5a5f66; font-size: .9em; }
)css";

// Sorts the entries' table by the column whose heading is clicked (again: the other way round)
// and shows only the rows that hold every word of the filter. Rows are only moved and hidden;
// nothing of them is parsed or written as HTML.
constexpr std::string_view kScript = R"js(
(() => {
  'use strict';
  const table = document.getElementById('entries');
  const body = table.tBodies[0];
  const headers = Array.from(table.tHead.rows[0].cells);
  const rows = Array.from(body.rows);
  const filter = document.getElementById('filter');
  const errorsOnly = document.getElementById('errors-only');
  const shown = document.getElementById('shown');
  const collator = new Intl.Collator(undefined, {numeric: true, sensitivity: 'base'});
  // Each row's text, one cell a line, so that no word of the filter spans two cells.
  const texts = new Map(rows.map((row) => [
    row, Array.from(row.cells, (cell) => cell.textContent).join('\n').toLocaleLowerCase()]));
  const key = (row, column) => row.cells[column].dataset.sort ?? row.cells[column].textContent;

  const sortBy = (column) => {
    const ascending = headers[column].getAttribute('aria-sort') !== 'ascending';
    headers.forEach((header) => header.removeAttribute('aria-sort'));
    headers[column].setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
    const sign = ascending ? 1 : -1;
    rows.sort((a, b) => sign * collator.compare(key(a, column), key(b, column)));
    const ordered = document.createDocumentFragment();
    rows.forEach((row) => ordered.appendChild(row));
    body.appendChild(ordered);
  };

  const applyFilter = () => {
    const words = filter.value.toLocaleLowerCase().split(/\s+/).filter((word) => word !== '');
    let count = 0;
    for (const row of rows) {
      const text = texts.get(row);
      const visible = (!errorsOnly.checked || row.classList.contains('error')) &&
                      words.every((word) => text.includes(word));
      row.hidden = !visible;
      if (visible) ++count;
    }
    shown.textContent = `${count} of ${rows.length} shown`;
  };

  headers.forEach((header, column) =>
    header.querySelector('button').addEventListener('click', () => sortBy(column)));
  filter.addEventListener('input', applyFilter);
  errorsOnly.addEventListener('change', applyFilter);
  applyFilter();
})();
)js";

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  // Only a lower bound, since escapes make the text longer: "&" grows from one byte to five.
  escaped.reserve(text.size());
  // The loop has no step of its own, because a character takes one to four bytes.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharacterLength(text, i);
    if (length == 0) {
      escaped += "\xEF\xBF\xBD";  // U+FFFD
      // Moves on by a single byte, so that a good character right after a bad byte survives: C3 41
      // gives U+FFFD and then "A".
      ++i;
      continue;
    }
    // The characters replaced are all ASCII, so the first byte decides; a longer character falls
    // to the default and is copied whole.
    switch (text[i]) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped.append(text, i, length);
    }
    i += length;
  }
  return escaped;
}

std::string InventoryPage(const InventoryResult& walk, std::string_view root) {
  std::string page;
  // An estimate that saves reallocations, not a limit: 10 entries reserve 10096 bytes, and the
  // string still grows when they need more.
  page.reserve(4096 + walk.entries.size() * 600);
  // The policy's default would block the page's own style and script too, so both are allowed
  // inline.
  page +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing is fetched: no image, font, style sheet, script or frame from anywhere.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  AppendElement(page, "title", "Inventory of " + std::string(root));
  page += "\n<style>";
  page += kStyle;
  page += "</style>\n</head>\n<body>\n<header>\n";
  // Written by hand because the heading holds an element; the root is therefore escaped here.
  page += "<h1>Inventory of <code>" + EscapeHtml(root) + "</code></h1>\n";
  AppendElement(page, "p", Summary(walk), {{"id", "summary"}});
  page += "\n</header>\n";
  AppendTotals(page, walk);
  AppendEntries(page, walk);
  AppendUnreadable(page, walk);
  page += "<footer>Written by dtesk ";
  page += EscapeHtml(DTeskRawFileVersion());
  page += " scan.</footer>\n<script>";
  // Comes after the tables because it runs as soon as it is parsed and looks up its elements at
  // once. Like the style it is inserted unescaped, so it must not contain a closing script tag.
  page += kScript;
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace dtesk::cli
