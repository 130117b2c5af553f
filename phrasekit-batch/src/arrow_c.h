// The Arrow C data interface and C stream interface: the three plain C
// structures through which columnar data passes between libraries in one
// process without a copy and without a shared Arrow library. The layouts are
// fixed by the Arrow format and must not change.
//
// Ownership: whoever holds a structure with a non-null `release` owns it and
// calls `release` exactly once; `release` sets itself to null. A structure
// may be moved by copying its bytes and setting the source's `release` to
// null. A released child stays valid on its own after its parent is gone.
#ifndef BIDSIFT_BATCH_ARROW_C_H_
#define BIDSIFT_BATCH_ARROW_C_H_

#include <cstdint>

extern "C" {

#ifndef ARROW_C_DATA_INTERFACE
#define ARROW_C_DATA_INTERFACE

#define ARROW_FLAG_DICTIONARY_ORDERED 1
#define ARROW_FLAG_NULLABLE 2
#define ARROW_FLAG_MAP_KEYS_SORTED 4

// The type of one array: a format string ("u" UTF-8 string, "+l" list, "+s"
// struct …), the field name, flags, and the child types of nested types.
struct ArrowSchema {
  const char* format;
  const char* name;
  const char* metadata;
  int64_t flags;
  int64_t n_children;
  struct ArrowSchema** children;
  struct ArrowSchema* dictionary;
  void (*release)(struct ArrowSchema*);
  void* private_data;
};

// The data of one array: its length, null count, the buffers its type
// prescribes (validity bitmap first, null when nothing is null) and its
// children.
struct ArrowArray {
  int64_t length;
  int64_t null_count;
  int64_t offset;
  int64_t n_buffers;
  int64_t n_children;
  const void** buffers;
  struct ArrowArray** children;
  struct ArrowArray* dictionary;
  void (*release)(struct ArrowArray*);
  void* private_data;
};

#endif  // ARROW_C_DATA_INTERFACE

#ifndef ARROW_C_STREAM_INTERFACE
#define ARROW_C_STREAM_INTERFACE

// A pull-style stream of arrays of one schema. `get_next` writes a released
// array (null `release`) at the end. Both getters return 0 or an errno code,
// after which `get_last_error` may describe the failure.
struct ArrowArrayStream {
  int (*get_schema)(struct ArrowArrayStream*, struct ArrowSchema* out);
  int (*get_next)(struct ArrowArrayStream*, struct ArrowArray* out);
  const char* (*get_last_error)(struct ArrowArrayStream*);
  void (*release)(struct ArrowArrayStream*);
  void* private_data;
};

#endif  // ARROW_C_STREAM_INTERFACE
}

#endif  // BIDSIFT_BATCH_ARROW_C_H_
