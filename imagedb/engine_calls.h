// The engine headers the image database calls into, gathered in one place: context and errors,
// data files and records, fields, memos, index files, and tag selection and seeking.
#pragma once

#include "engine/code4.h"
#include "engine/d4keys.h"
#include "engine/data4.h"
#include "engine/field4.h"
#include "engine/index4.h"
#include "engine/memo4.h"
