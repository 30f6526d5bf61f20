// The table classes of the catalog in one include: the table base and the twelve tables.
#pragma once

#include "imagedb/admin_table.h"
#include "imagedb/album_tables.h"
#include "imagedb/image_tables.h"
#include "imagedb/keyword_tables.h"
#include "imagedb/other_tables.h"
#include "imagedb/path_table.h"
#include "imagedb/table_base.h"
