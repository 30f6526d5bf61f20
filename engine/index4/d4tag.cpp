// The tags of a data handle: finding one by name, selecting the tag that orders the handle, the
// default tag, and enumerating the tags of every open index in order.
#include <cctype>
#include <cstring>

#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"

namespace {

// Last tag of the last index that has tags; null when no index has any.
TAG4* lastTag(DATA4* data) {
  TAG4* last = nullptr;
  for (INDEX4* i = data->indexes; i; i = i->next)
    for (TAG4* t = i->tags; t; t = t->next) last = t;
  return last;
}

}  // namespace

// Returns the first tag that any index, taken in order, finds by name; a null name or no match
// records an error and gives null.
TAG4* d4tag(DATA4* data, const char* name) {
  if (d4check(data, L4_D4TAG) != 0) return nullptr;
  if (!name) {
    error4(data->c4, E4_PARM_NULL, L4_D4TAG);
    return nullptr;
  }
  for (INDEX4* i = data->indexes; i; i = i->next)
    if (TAG4* t = i4tag(i, name)) return t;
  error4describe(data->c4, E4_TAG_NAME, L4_D4TAG, name, data->alias, nullptr);
  return nullptr;
}

int d4tagSelect(DATA4* data, TAG4* tag) {
  if (int rc = d4check(data, L4_D4TAGSELECT)) return rc;
  // A tag of another handle's index is refused; null clears the selection.
  if (tag && tag->index->data != data) return error4(data->c4, E4_PARM, L4_D4TAGSELECT);
  data->tagSelected = tag;
  return 0;
}

TAG4* d4tagSelected(DATA4* data) {
  if (d4check(data, L4_D4TAGSELECTED) != 0) return nullptr;
  return data->tagSelected;
}

TAG4* d4tagDefault(DATA4* data) {
  if (d4check(data, L4_D4TAGDEFAULT) != 0) return nullptr;
  // The selected tag comes first, else the first tag of the first index that has tags.
  if (data->tagSelected) return data->tagSelected;
  for (INDEX4* i = data->indexes; i; i = i->next)
    if (i->tags) return i->tags;
  return nullptr;
}

// Null starts at the first tag; past the last tag of an index the walk goes on in the next index
// with tags.
TAG4* d4tagNext(DATA4* data, TAG4* tag) {
  if (d4check(data, L4_D4TAGNEXT) != 0) return nullptr;
  if (!tag) {
    for (INDEX4* i = data->indexes; i; i = i->next)
      if (i->tags) return i->tags;
    return nullptr;
  }
  if (tag->next) return tag->next;
  for (INDEX4* i = tag->index->next; i; i = i->next)
    if (i->tags) return i->tags;
  return nullptr;
}

TAG4* d4tagPrev(DATA4* data, TAG4* tag) {
  if (d4check(data, L4_D4TAGPREV) != 0) return nullptr;
  if (!tag) return lastTag(data);
  // Walks from the start keeping the previous tag: null for the first tag or one not found.
  TAG4* prev = nullptr;
  for (INDEX4* i = data->indexes; i; i = i->next)
    for (TAG4* t = i->tags; t; t = t->next) {
      if (t == tag) return prev;
      prev = t;
    }
  return nullptr;
}
