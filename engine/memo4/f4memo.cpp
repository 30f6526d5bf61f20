// Memo contents through a field handle: assigning (held in the memo buffer until the record is
// appended or written), sizing, the lazy read on first access, and releasing the buffer.
#include <cstdlib>
#include <cstring>

#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

namespace {

// Returned by f4memoPtr when the check or the read fails, so callers get two zero bytes (an empty
// string, also as char16_t text) rather than null.
char kEmpty[2] = {0, 0};

// Makes room for n bytes plus the two terminating zero bytes.
int reserve(FIELD4* field, unsigned n, long location) {
  F4MEMO* m = field->memo;
  // The buffer is kept when it already holds n bytes; otherwise realloc asks for n + 2 so that
  // contents[n] and contents[n + 1] can always be zeroed. Even n == 0 allocates 2 bytes when there
  // is no buffer yet. On failure realloc leaves the old buffer in place and only len is reset.
  if (m->contents && n <= m->lenMax) return 0;
  char* grown = static_cast<char*>(std::realloc(m->contents, static_cast<size_t>(n) + 2));
  if (!grown) {
    m->len = 0;
    return error4(field->c4, E4_MEMORY, location);
  }
  m->contents = grown;
  m->lenMax = n;
  return 0;
}

int entry(FIELD4* field, long location) {
  // A field that passes f4check is still refused with -1 while the CODE4 holds a negative error
  // code.
  if (int rc = f4check(field, location)) return rc;
  return field->c4->errorCode < 0 ? -1 : 0;
}

void markChanged(FIELD4* field) {
  field->memo->isChanged = 1;
  // Clearing mustRead keeps a later f4memoRead from replacing the assigned contents with the memo
  // still in the file.
  field->memo->mustRead = 0;
  f4assignPtr(field);
}

}  // namespace

int f4memoRead(FIELD4* field) {
  F4MEMO* m = field->memo;
  // Non-memo fields and memos already loaded need nothing. The block comes from the current record
  // buffer; on failure len becomes 0 and mustRead stays set, so the next access tries the read
  // again.
  if (!m || !m->mustRead) return 0;
  DATA4* data = field->data;
  const int rc = memo4fileRead(data->dataFile, f4memoRef(field, data->record), m, nullptr);
  if (rc != 0) {
    m->len = 0;
    return rc;
  }
  m->mustRead = 0;
  return 0;
}

// -1 when the field check fails; 0 is an empty memo.
long f4memoBlock(FIELD4* field) { return f4check(field, L4_F4MEMOLEN) == 0 ? f4memoRef(field, field->data->record) : -1; }

int f4memoAssignN(FIELD4* field, const char* bytes, unsigned n) {
  if (int rc = entry(field, L4_F4MEMOASSIGNN)) return rc;
  if (!field->memo) return f4assignN(field, bytes, n);
  if (n >= kMemoSizeLimit) return error4(field->c4, E4_PARM, L4_DESC_MEMO_SIZE);
  if (n > 0 && !bytes) return error4(field->c4, E4_PARM_NULL, L4_F4MEMOASSIGNN);
  if (int rc = reserve(field, n, L4_F4MEMOASSIGNN)) return rc;
  F4MEMO* m = field->memo;
  // memmove allows bytes to lie inside the memo's own contents: then n fits the current capacity,
  // so reserve did not reallocate and the overlap is copied correctly.
  if (n) std::memmove(m->contents, bytes, n);
  m->contents[n] = m->contents[n + 1] = 0;
  m->len = n;
  markChanged(field);
  return 0;
}

int f4memoAssign(FIELD4* field, const char16_t* text) {
  if (int rc = entry(field, L4_F4MEMOASSIGN)) return rc;
  if (!text) return error4(field->c4, E4_PARM_NULL, L4_F4MEMOASSIGN);
  if (!field->memo) return f4assignWide(field, text);
  // Counts char16_t units up to the terminator. The limit is halved because each unit is stored as
  // two bytes: "ab" gives chars 2 and a 4-byte memo in the units' in-memory byte order.
  size_t chars = 0;
  while (text[chars]) ++chars;
  if (chars >= kMemoSizeLimit / 2) return error4(field->c4, E4_PARM, L4_DESC_MEMO_SIZE);
  return f4memoAssignN(field, reinterpret_cast<const char*>(text), static_cast<unsigned>(chars * 2));
}

int f4memoSetLen(FIELD4* field, unsigned n) {
  if (int rc = entry(field, L4_F4MEMOSETLEN)) return rc;
  if (!field->memo) return error4(field->c4, E4_PARM, L4_DESC_FIELD_FUNCTION_TYPE);
  if (n >= kMemoSizeLimit) return error4(field->c4, E4_PARM, L4_DESC_MEMO_SIZE);
  // Reading first keeps the existing bytes up to the old length. For example, len 3 set to 5 keeps
  // bytes 0–2, zeroes bytes 3–4, and puts the terminators at 5 and 6.
  if (int rc = f4memoRead(field)) return rc;
  F4MEMO* m = field->memo;
  const unsigned old = m->contents ? m->len : 0;
  if (int rc = reserve(field, n, L4_F4MEMOSETLEN)) return rc;
  if (n > old) std::memset(m->contents + old, 0, n - old);
  m->contents[n] = m->contents[n + 1] = 0;
  m->len = n;
  markChanged(field);
  return 0;
}

unsigned long f4memoLen(FIELD4* field) {
  if (f4check(field, L4_F4MEMOLEN) != 0) return 0;
  // A non-memo field reports its width in the record.
  if (!field->memo) return field->len;
  if (f4memoRead(field) != 0) return 0;
  return field->memo->len;
}

char* f4memoPtr(FIELD4* field) {
  if (f4check(field, L4_F4MEMOPTR) != 0) return kEmpty;
  if (!field->memo) return f4str(field);
  if (f4memoRead(field) != 0 || !field->memo->contents) return kEmpty;
  return field->memo->contents;
}

const char* f4memoStr(FIELD4* field) { return f4memoPtr(field); }

int f4memoFree(FIELD4* field) {
  if (int rc = f4check(field, L4_F4MEMOFREE)) return rc;
  F4MEMO* m = field->memo;
  // A change not yet written stays; an unchanged memo is read again when next needed.
  if (!m || m->isChanged) return 0;
  std::free(m->contents);
  m->contents = nullptr;
  m->len = m->lenMax = 0;
  // With a valid old record the memo is read again on its next access; otherwise it stays empty.
  m->mustRead = field->data->recordOldValid;
  return 0;
}
