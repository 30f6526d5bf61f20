// The error table: each engine error code with its message, searched linearly; and error4text,
// which also answers location codes with their texts.
#include <cstddef>

#include "engine/code4/code4.h"
#include "engine/code4/error4.h"
#include "engine/code4/error4loc.h"

namespace {

// One table row, pairing an engine error code with its message. Rows are matched by exact code
// only, never by range.
struct ERROR4DATA {
  int code;
  const char* message;
};

// Lookups scan this table linearly, so the descending order is not relied on. If a code appeared
// twice, its first row would win. A new row is found by error4message and counted by
// error4tableSize with no other edit.
const ERROR4DATA kErrors[] = {
    {-10, "Closing File"},
    {-20, "Creating File"},
    {-30, "Determining File Length"},
    {-40, "Setting File Length"},
    {-50, "Locking File"},
    {-60, "Opening File"},
    {-61, "Permission Error Opening File"},
    {-62, "Access Error Opening File"},
    {-63, "File Handle Count Overflow Error Opening File"},
    {-64, "File Find Error Opening File"},
    {-69, "Duplicate Instance Found Error Opening File"},
    {-70, "Reading File"},
    {-80, "Removing File"},
    {-90, "Renaming File"},
    {E4_SEEK, "Seeking to File Position"},
    {-110, "Unlocking File"},
    {-120, "Writing to File"},
    {-200, "File is not a Data File"},
    {-210, "Unrecognized or Invalid Field Name"},
    {-220, "Unrecognized Field Type"},
    {-230, "Record Length is too Large"},
    {-240, "Record Append Attempt Past End of File"},
    {-250, "Attempt to perform a d4seekDouble() on non-numeric tag"},
    {-300, "Tag Entry Missing"},
    {-310, "Not a Correct Index File"},
    {-330, "Tag Name not Found"},
    {-340, "Unique Key Error"},
    {-350, "Tag Information Invalid"},
    {-360, "Candidate Key Error"},
    {-400, "Comma or Bracket Expected"},
    {-410, "Expression not Complete"},
    {-420, "Data File Name not Located"},
    {-422, "IIF() Needs Parameters of Same Length"},
    {-425, "SUBSTR() and STR() need Constant Parameters"},
    {-430, "Number of Parameters is Wrong"},
    {-440, "Overflow while Evaluating Expression"},
    {-450, "Right Bracket Missing"},
    {-460, "Sub-expression Type is Wrong"},
    {-470, "Unrecognized Function"},
    {-480, "Unrecognized Operator"},
    {-490, "Unrecognized Value"},
    {-500, "Unterminated String"},
    {-510, "Expression Invalid for Tag"},
    {-610, "Optimization Error"},
    {-620, "Optimization Removal Failure"},
    {-630, "Optimization File Flushing Failure"},
    {-710, "Relation Error"},
    {-720, "Matching Slave Record Not Located"},
    {-730, "Relation Referred to Does Not Exist or is Not Initialized"},
    {-810, "Report Error"},
    {-811, "Error Creating Style"},
    {-812, "Error Selecting Style"},
    {-813, "Error Finding Style"},
    {-814, "Error Creating Area"},
    {-815, "Error Creating Group"},
    {-816, "Error Setting Group Reset-Expression"},
    {-817, "Error Creating Total"},
    {-818, "Error Creating Object"},
    {-819, "Error In Windows Output"},
    {-820, "Error In Report Output"},
    {-821, "Error Saving Report"},
    {-822, "Error Retrieving Report"},
    {-823, "Error In Sending Report to Data File"},
    {-910, "Unexpected Information"},
    {-920, "Out of Memory"},
    {-930, "Unexpected Parameter"},
    {-935, "Null Input Parameter unexpected"},
    {-950, "Unexpected Result"},
    {-960, "Structure Verification Failure"},
    {-970, "Data Structure Corrupt or not Initialized"},
    {-1010, "Function unsupported: library compiled with S4OFF_INDEX"},
    {-1020, "Function unsupported: library compiled with S4OFF_MEMO"},
    {-1030, "Function unsupported: library compiled with S4NO_RENAME"},
    {-1040, "Function unsupported: library compiled with S4OFF_WRITE"},
    {-1050, "Function unsupported: library not compiled with S4CLIPPER"},
    {-1060, "Function unsupported: library not compiled with S4LOCK_HOOK"},
    {-1090, "Function unsupported"},
    {-1095, "Application/Library version mismatch"},
    {-1110, "Memo File Corrupt"},
    {-1120, "Error Creating Memo File"},
    {-1200, "Transaction Violation Error"},
    {-1210, "Transaction Error"},
    {-1220, "Transaction Rollback Failure"},
    {-1230, "Transaction Commit Failure"},
    {-1240, "Error Appending Information to Log File"},
    {-1250, "Transaction state confliction"},
    {-1300, "Communication Information Corrupt"},
    {-1310, "Connection Failure"},
    {-1320, "Socket Failure"},
    {-1330, "Network Failure"},
    {-1340, "Failure Loading Communication DLL"},
    {-1350, "Network Timed Out"},
    {-1360, "Communication Message Corrupt"},
    {-1370, "Communication Packet Length Mismatch"},
    {-1380, "Communication Packet Corrupt"},
    {-1390, "system-level communication failure"},
    {-1400, "Engine Capabilities Exceeded (system maxed out)"},
    {-1420, "Name not Found error"},
    {-1430, "Authorization Error (access denied)"},
    {-1440, "Invalid User ID Authorization Error (access denied)"},
    {-1450, "Invalid Password Authorization Error (access denied)"},
    {-1460, "Invalid TCP Address access Authorization Error (access denied)"},
    {-1470, "Server is not accepting any new connections at this time - contact System Administrator for details"},
    {-2100, "Server Failure"},
    {-2110, "Server Configuration Failure"},
};

}  // namespace

// Compares the code with each row in turn and returns nullptr for a code with no row. For example,
// -920 gives "Out of Memory", while -65 (between -64 and -69) gives nullptr.
const char* error4message(long code) {
  for (const ERROR4DATA& e : kErrors)
    if (e.code == code) return e.message;
  return nullptr;
}

// Counted with sizeof, so the size follows any change to kErrors.
int error4tableSize() { return static_cast<int>(sizeof kErrors / sizeof kErrors[0]); }

// Picks the lookup by the code's range: a negative code is searched in the error table, a code of
// 10000 or more is searched as a location through error4location, and a code from 0 to 9999
// matches neither. The context argument is never read. The result is never null, because any miss
// falls back to kUnknownErrorText.
const char* error4text(CODE4* c4, long code) {
  const char* text = nullptr;
  if (code < 0) {
    // For example, -64 finds "File Find Error Opening File".
    text = error4message(code);
  } else if (code >= 10000) {
    const ERROR4LOCATION* loc = error4location(code);
    // A location row whose text is null also falls through to the unknown-error text below.
    if (loc) text = loc->text;
  }
  return text ? text : kUnknownErrorText;
}

// Maps a location code to its display number, or to 0 when error4location finds no entry. Unlike
// error4text, it does no range check first, so any value goes straight to error4location.
long error4displayNumber(long location) {
  const ERROR4LOCATION* loc = error4location(location);
  return loc ? loc->display : 0;
}
