#include "phrasekit-py/src/result_types.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "phrasekit-py/src/stable_abi.h"
#include "textservices/unicode.h"

namespace bidsift {
namespace {

ResultTypes g_types;

template <class Record>
struct Wrapped {
  PyObject_HEAD Record record;
};

template <class Record>
Record& record_of(PyObject* self) {
  return reinterpret_cast<Wrapped<Record>*>(self)->record;
}

// A new instance of `type` owning `record`; null with an error set. The
// types have no garbage-collector support, __dict__ or weak references, so
// an instance is its header and its record, and the record is all that is
// initialised. Instances are freed with PyObject_Free (see dealloc).
template <class Record, class... Args>
PyObject* wrap(PyObject* type, Args&&... args) {
  PyTypeObject* t = reinterpret_cast<PyTypeObject*>(type);
  PyObject* self = static_cast<PyObject*>(PyObject_Malloc(sizeof(Wrapped<Record>)));
  if (self == nullptr) return PyErr_NoMemory();
  PyObject_Init(self, t);
  new (&record_of<Record>(self)) Record{std::forward<Args>(args)...};
  return self;
}

template <class Record>
void dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  record_of<Record>(self).~Record();
  PyObject_Free(self);  // made by wrap
  Py_DECREF(type);      // instances of heap types hold a reference to their type
}

// A ParseResult: the compact body of one parse, and a reader of the item
// record read last, so that reading many fields of one item walks its
// record once. The reader is not part of the value; reads are serialised
// by the interpreter lock.
struct ResultBody {
  ResultBody() {}  // `lent` stays as it is: the routed parse writes it
  CompactResult result;
  IndexedItem reading{};
  // Bytes lent to the routed parse for the first records, so that a small
  // result lives in the object itself. As many as keep the object within
  // the interpreter's small-object sizes.
  static constexpr std::size_t kLentBytes =
      512 - sizeof(PyObject) - sizeof(CompactResult) - sizeof(IndexedItem);
  alignas(8) uint8_t lent[kLentBytes];
};
static_assert(ResultBody::kLentBytes >= 128);

// A ParsedItem: a reference to the ParseResult whose compact body holds its
// record, where the record lies in that body, and its index. The body never
// changes, so sharing it is the same to Python as owning a copy: every read
// still builds new objects.
struct ItemRef {
  PyObject* owner;  // strong reference to the ParseResult
  const uint8_t* record;
  uint64_t index;
};

// The reader of `ref`'s record.
const IndexedItem& reader_of(const ItemRef& ref) {
  IndexedItem& reading = record_of<ResultBody>(ref.owner).reading;
  if (reading.record() != ref.record) reading = IndexedItem(ref.record);
  return reading;
}

void dealloc_item(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  Py_DECREF(record_of<ItemRef>(self).owner);
  PyObject_Free(self);  // made by wrap
  Py_DECREF(type);
}

PyObject* no_constructor(PyTypeObject* type, PyObject*, PyObject*) {
  PyRef name(type_name(type));
  if (name) PyErr_Format(PyExc_TypeError, "No constructor defined for %U", name.get());
  return nullptr;
}

// Native value → new Python object. An ASCII text is also its own Latin-1
// form, which the interpreter copies as it is, without the UTF-8 decoder's
// checks.
PyObject* to_py(std::string_view s) {
  const auto n = static_cast<Py_ssize_t>(s.size());
  if (textservices::is_ascii(s)) return PyUnicode_DecodeLatin1(s.data(), n, nullptr);
  return PyUnicode_DecodeUTF8(s.data(), n, nullptr);
}
PyObject* to_py(double v) { return PyFloat_FromDouble(v); }
PyObject* to_py(uint64_t v) { return PyLong_FromUnsignedLongLong(v); }
PyObject* to_py(bool v) { return PyBool_FromLong(v); }
template <class T>
PyObject* to_py(const std::optional<T>& v) {
  if (!v) Py_RETURN_NONE;
  return to_py(*v);
}
PyObject* to_py(TextListView list) {
  PyRef out(PyList_New(static_cast<Py_ssize_t>(list.size())));
  if (!out) return nullptr;
  Py_ssize_t i = 0;
  for (std::string_view text : list) {
    PyObject* s = to_py(text);
    if (s == nullptr || PyList_SetItem(out.get(), i++, s) < 0) return nullptr;
  }
  return out.release();
}

// Getter of item field `F`: a fresh Python object on every read.
template <ItemField F>
PyObject* get_item_field(PyObject* self, void*) {
  const IndexedItem& item = reader_of(record_of<ItemRef>(self));
  if constexpr (F == ItemField::chunks) {
    return to_py(item.chunks());
  } else if constexpr (F == ItemField::qty || F == ItemField::qty_max || F == ItemField::price) {
    return to_py(item.number(F));
  } else if constexpr (F == ItemField::uom || F == ItemField::currency || F == ItemField::origin) {
    return to_py(item.text(F));
  } else {
    return to_py(item.list(F));
  }
}

PyObject* get_item_index(PyObject* self, void*) { return to_py(record_of<ItemRef>(self).index); }

// `items`: a new list of new ParsedItem objects, each sharing this result's
// body.
PyObject* get_items(PyObject* self, void*) {
  const CompactResult& body = record_of<ResultBody>(self).result;
  PyRef out(PyList_New(static_cast<Py_ssize_t>(body.size())));
  if (!out) return nullptr;
  Py_ssize_t i = 0;
  for (CompactResult::Cursor c = body.begin(); !c.done(); c.next(), ++i) {
    // An item's own number (a table row's «10», «20») where it has one,
    // else its position.
    const uint64_t index = CompactItem(c.record()).index(static_cast<uint64_t>(i) + 1);
    PyObject* item = wrap<ItemRef>(g_types.parsed_item, self, c.record(), index);
    if (item == nullptr) return nullptr;
    Py_INCREF(self);
    if (PyList_SetItem(out.get(), i, item) < 0) return nullptr;
  }
  return out.release();
}

PyObject* get_is_rfq(PyObject* self, void*) {
  return to_py(record_of<ResultBody>(self).result.is_rfq());
}

template <std::optional<std::string> tenderkit::RfqTradeTerms::*Field>
PyObject* get_trade_field(PyObject* self, void*) {
  const std::optional<std::string>& v = record_of<ResultBody>(self).result.trade_terms().*Field;
  if (!v) Py_RETURN_NONE;
  return to_py(std::string_view(*v));
}

template <class M>
struct member_of;
template <class R, class T>
struct member_of<T R::*> {
  using record = R;
};

// Getter for the record field `Field`: a fresh Python object on every read.
template <auto Field>
PyObject* get(PyObject* self, void*) {
  using Record = typename member_of<decltype(Field)>::record;
  const auto& v = record_of<Record>(self).*Field;
  if (!v) Py_RETURN_NONE;
  return to_py(std::string_view(*v));
}

#define BIDSIFT_ITEM_FIELD(name) \
  PyGetSetDef { #name, get_item_field < ItemField::name>, nullptr, nullptr, nullptr }

PyGetSetDef parsed_item_fields[] = {
    BIDSIFT_ITEM_FIELD(chunks),
    {"index", get_item_index, nullptr, nullptr, nullptr},
    BIDSIFT_ITEM_FIELD(qty),
    BIDSIFT_ITEM_FIELD(qty_max),
    BIDSIFT_ITEM_FIELD(uom),
    BIDSIFT_ITEM_FIELD(colors),
    BIDSIFT_ITEM_FIELD(sizes),
    BIDSIFT_ITEM_FIELD(materials),
    BIDSIFT_ITEM_FIELD(genders),
    BIDSIFT_ITEM_FIELD(specs),
    BIDSIFT_ITEM_FIELD(standards),
    BIDSIFT_ITEM_FIELD(ambiguous),
    BIDSIFT_ITEM_FIELD(price),
    BIDSIFT_ITEM_FIELD(currency),
    BIDSIFT_ITEM_FIELD(origin),
    BIDSIFT_ITEM_FIELD(dims),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

#undef BIDSIFT_ITEM_FIELD

constexpr std::size_t kItemAttributes = std::size(parsed_item_fields) - 1;

// The item attribute names, interned once, in the order of
// parsed_item_fields.
PyObject* g_item_names[kItemAttributes] = {};

// Which item attribute an interned name object is, by a multiplicative
// hash of its address into a table of slots (a slot holds the name's
// position plus one, 0 for none). The multiplier is chosen when the names
// are made so that no two names share a slot; if none is found, lookups
// scan the names.
constexpr int kSlotBits = 7;
uint8_t g_name_slots[1 << kSlotBits] = {};
uint64_t g_slot_multiplier = 0;

std::size_t slot_of(const PyObject* name, uint64_t multiplier) {
  return static_cast<std::size_t>((reinterpret_cast<uintptr_t>(name) * multiplier) >>
                                  (64 - kSlotBits));
}

void index_item_names() {
  uint64_t multiplier = 0x9E3779B97F4A7C15ull;  // odd, and stays odd below
  for (int attempt = 0; attempt < 64; ++attempt, multiplier += 0x5851F42D4C957F2Eull) {
    uint8_t slots[std::size(g_name_slots)] = {};
    bool clash = false;
    for (std::size_t i = 0; i < kItemAttributes && !clash; ++i) {
      uint8_t& slot = slots[slot_of(g_item_names[i], multiplier)];
      clash = slot != 0;
      slot = static_cast<uint8_t>(i + 1);
    }
    if (!clash) {
      std::memcpy(g_name_slots, slots, sizeof slots);
      g_slot_multiplier = multiplier;
      return;
    }
  }
}

// The position of `name` among the item attributes, or -1: the plain scan,
// and the one probe of the slot table that finds the same position.
int scan_item_name(const PyObject* name) {
  for (std::size_t i = 0; i < kItemAttributes; ++i) {
    if (name == g_item_names[i]) return static_cast<int>(i);
  }
  return -1;
}
int find_item_name(const PyObject* name) {
  if (g_slot_multiplier == 0) return scan_item_name(name);
  const int k = g_name_slots[slot_of(name, g_slot_multiplier)] - 1;
  return k >= 0 && g_item_names[k] == name ? k : -1;
}

// Attribute lookup of ParsedItem. The type is immutable, cannot be
// subclassed and its instances have no __dict__, so an attribute named like
// one of the getters is always that getter: called directly, without the
// generic lookup through the type's dictionaries. Names that the
// interpreter has interned (attribute syntax, getattr with a literal,
// operator.attrgetter) match by identity; any other name takes the generic
// path, which finds the same getter.
PyObject* get_item_attribute(PyObject* self, PyObject* name) {
  const int k = find_item_name(name);
  if (k >= 0) return parsed_item_fields[k].get(self, nullptr);
  return PyObject_GenericGetAttr(self, name);
}

#define BIDSIFT_FIELD(Record, name) \
  PyGetSetDef { #name, get < &Record::name>, nullptr, nullptr, nullptr }

PyGetSetDef trade_terms_fields[] = {
    BIDSIFT_FIELD(tenderkit::RfqTradeTerms, currency),
    BIDSIFT_FIELD(tenderkit::RfqTradeTerms, incoterm),
    BIDSIFT_FIELD(tenderkit::RfqTradeTerms, destination),
    BIDSIFT_FIELD(tenderkit::RfqTradeTerms, lead_time),
    BIDSIFT_FIELD(tenderkit::RfqTradeTerms, payment),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

#define BIDSIFT_TRADE_FIELD(name, field)                                                  \
  PyGetSetDef {                                                                           \
#name, get_trade_field < &tenderkit::RfqTradeTerms::field>, nullptr, nullptr, nullptr \
  }

PyGetSetDef parse_result_fields[] = {
    {"items", get_items, nullptr, nullptr, nullptr},
    {"is_rfq", get_is_rfq, nullptr, nullptr, nullptr},
    BIDSIFT_TRADE_FIELD(trade_currency, currency),
    BIDSIFT_TRADE_FIELD(trade_incoterm, incoterm),
    BIDSIFT_TRADE_FIELD(trade_destination, destination),
    BIDSIFT_TRADE_FIELD(trade_lead_time, lead_time),
    BIDSIFT_TRADE_FIELD(trade_payment, payment),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

#undef BIDSIFT_TRADE_FIELD
#undef BIDSIFT_FIELD

PyObject* trade_terms(PyObject* self, PyObject*) {
  const tenderkit::RfqTradeTerms& t = record_of<ResultBody>(self).result.trade_terms();
  if (!t.currency && !t.incoterm && !t.destination && !t.lead_time && !t.payment) {
    Py_RETURN_NONE;
  }
  return wrap<tenderkit::RfqTradeTerms>(g_types.trade_terms, tenderkit::RfqTradeTerms(t));
}

PyMethodDef parse_result_methods[] = {
    {"trade_terms", trade_terms, METH_NOARGS,
     "trade_terms($self)\n--\n\n"
     "Convenience: returns a TradeTerms object if any trade term was found."},
    {nullptr, nullptr, 0, nullptr},
};

constexpr const char kParsedItemDoc[] =
    "One parsed item \u2014 either a group from a simple query or a line item from an RFQ.\n"
    "chunks  = C1 : product noun phrases joined with connectors (\"polo shirt OR t-shirt\")\n"
    "all other fields = S1 : ontology-matched and normalised specs (trusted, no SLM needed)";
constexpr const char kTradeTermsDoc[] =
    "Trade terms extracted from an RFQ document (None fields = not found).";
constexpr const char kParseResultDoc[] =
    "Top-level result returned by parse().\n"
    "is_rfq = true when the input was routed through the RFQ pipeline.";

// While alive, the interpreter ignores DeprecationWarning: it has entered
// warnings.catch_warnings() and filtered them out; it exits on destruction,
// keeping any error that is set. ok() is false, with an error set, when the
// filter could not be set.
class DeprecationWarningsIgnored {
 public:
  DeprecationWarningsIgnored() {
    PyRef warnings(PyImport_ImportModule("warnings"));
    if (!warnings) return;
    PyRef guard(PyObject_CallMethod(warnings.get(), "catch_warnings", nullptr));
    if (!guard) return;
    PyRef entered(PyObject_CallMethod(guard.get(), "__enter__", nullptr));
    if (!entered) return;
    guard_ = std::move(guard);
    PyRef ignored(PyObject_CallMethod(warnings.get(), "simplefilter", "sO", "ignore",
                                      PyExc_DeprecationWarning));
    ok_ = static_cast<bool>(ignored);
  }
  ~DeprecationWarningsIgnored() {
    if (!guard_) return;
    // The stable ABI of 3.10 keeps an error aside only with these calls
    // (which 3.12 deprecates in favour of PyErr_GetRaisedException).
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    PyErr_Fetch(&type, &value, &traceback);
    PyRef exited(PyObject_CallMethod(guard_.get(), "__exit__", "OOO", Py_None, Py_None, Py_None));
    if (type != nullptr || !exited) PyErr_Clear();
    if (type != nullptr) PyErr_Restore(type, value, traceback);
#pragma GCC diagnostic pop
  }
  DeprecationWarningsIgnored(const DeprecationWarningsIgnored&) = delete;
  DeprecationWarningsIgnored& operator=(const DeprecationWarningsIgnored&) = delete;
  bool ok() const { return ok_; }

 private:
  PyRef guard_;
  bool ok_ = false;
};

// The classes are declared under no module: their type name is the bare
// class name (as every message of the interpreter shows it) and __module__
// is "builtins", which is what a bare name implies. A type made from a bare
// name gets no __module__, and a DeprecationWarning saying so; the warning
// is ignored while the type is made, and __module__ is then written into
// the class's dictionary, which PyObject_GenericGetDict gives for a type.
PyObject* new_type_of_no_module(PyType_Spec* spec) {
  PyRef type;
  {
    DeprecationWarningsIgnored quiet;
    if (!quiet.ok()) return nullptr;
    type = PyRef(PyType_FromSpec(spec));
  }
  if (!type) return nullptr;
  PyRef dict(PyObject_GenericGetDict(type.get(), nullptr));
  if (!dict) return nullptr;
  PyRef builtins(PyUnicode_FromString("builtins"));
  if (!builtins || PyDict_SetItemString(dict.get(), "__module__", builtins.get()) < 0) {
    return nullptr;
  }
  PyType_Modified(reinterpret_cast<PyTypeObject*>(type.get()));
  return type.release();
}

template <class Record>
PyObject* make_type(const char* name, const char* doc, PyGetSetDef* fields, PyMethodDef* methods,
                    destructor release = dealloc<Record>, getattrofunc getattro = nullptr) {
  std::vector<PyType_Slot> slots = {
      {Py_tp_doc, const_cast<char*>(doc)},
      {Py_tp_getset, fields},
      {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
      {Py_tp_dealloc, reinterpret_cast<void*>(release)},
  };
  if (methods != nullptr) slots.push_back({Py_tp_methods, methods});
  if (getattro != nullptr) slots.push_back({Py_tp_getattro, reinterpret_cast<void*>(getattro)});
  slots.push_back({0, nullptr});
  PyType_Spec spec = {
      name,
      static_cast<int>(sizeof(Wrapped<Record>)),
      0,
      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
      slots.data(),
  };
  return new_type_of_no_module(&spec);
}

}  // namespace

const ResultTypes* create_result_types() {
  if (g_types.parse_result != nullptr) return &g_types;
  for (std::size_t i = 0; i < kItemAttributes; ++i) {
    if (g_item_names[i] == nullptr) {
      g_item_names[i] = PyUnicode_InternFromString(parsed_item_fields[i].name);
      if (g_item_names[i] == nullptr) return nullptr;
    }
  }
  index_item_names();
  PyRef item(make_type<ItemRef>("ParsedItem", kParsedItemDoc, parsed_item_fields, nullptr,
                                dealloc_item, get_item_attribute));
  if (!item) return nullptr;
  PyRef terms(make_type<tenderkit::RfqTradeTerms>("TradeTerms", kTradeTermsDoc, trade_terms_fields,
                                                  nullptr));
  if (!terms) return nullptr;
  PyRef result(make_type<ResultBody>("ParseResult", kParseResultDoc, parse_result_fields,
                                     parse_result_methods));
  if (!result) return nullptr;
  g_types.parsed_item = item.release();
  g_types.trade_terms = terms.release();
  g_types.parse_result = result.release();
  return &g_types;
}

PyObject* new_parse_result(std::span<uint8_t>* lent) {
  PyObject* self = wrap<ResultBody>(g_types.parse_result);
  if (self != nullptr) *lent = record_of<ResultBody>(self).lent;
  return self;
}

CompactResult& parse_result_body(PyObject* self) { return record_of<ResultBody>(self).result; }

}  // namespace bidsift
