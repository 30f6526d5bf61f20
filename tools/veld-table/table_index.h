// Index helpers shared by the veld-table commands: opening TABLE.cdx beside a table so that record
// changes keep its tags current, opening a named index, the validator's report, and keys and
// records as printable text.
#pragma once

#include <string>

#include "engine/engine.h"
#include "tools/veld-table/tool_context.h"

// Opens the .cdx beside the table file when it exists and no index of the table is open yet:
// kExitOk when opened or absent, kExitFailed after reporting.
int toolOpenBesideIndex(ToolContext& tool, DATA4* data);
// Opens an index file for a table: null after reporting.
INDEX4* toolOpenIndex(ToolContext& tool, DATA4* data, const std::string& cdx);
// Opens an index file for a table and selects its tag of that name: null after reporting.
TAG4* toolOpenTag(ToolContext& tool, DATA4* data, const std::string& cdx, const std::string& tag);
// Runs the validator over the index of a table and prints its findings: kExitOk when sound.
int toolCheckIndex(ToolContext& tool, DATA4* data, const std::string& cdx);
// A key as text: the characters of a character key, else hexadecimal bytes.
std::string toolKeyText(const TAG4* tag, const uint8_t* key);
// One record as a line: its number, a deletion mark and every field.
void toolPrintRecord(DATA4* data);
