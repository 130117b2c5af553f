#include "tenderkit/src/internal/item_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

// After every kind of change, the copy is the full lower case of the text,
// whatever the characters around the change.
TEST(ItemText, LowerCopyFollowsEveryChange) {
  enum class Op { Cut, Erase, Replace, Spans };
  struct Case {
    const char* in;
    Op op;
    std::size_t a, b;  // the span (of the copy for Cut, of the text otherwise)
    const char* out;   // the text after the change
  };
  const Case cases[] = {
      {"Cap, 5 PCS", Op::Cut, 3, 10, "Cap"},
      {"Cap, 5 PCS", Op::Erase, 0, 5, "5 PCS"},
      {"Cap, 5 PCS", Op::Replace, 0, 3, "(x), 5 PCS"},
      {"Cap, 5 PCS", Op::Spans, 0, 1, "ap, 5 PCS"},
      // A Greek capital sigma is final «ς» before a digit and «σ» before a
      // letter: a cut that brings a letter next to it changes its lower case.
      {"\u0391\u03A35 pcs\u0392", Op::Cut, 4, 9, "\u0391\u03A3\u0392"},
      {"\u0391\u03A35 pcs\u0392", Op::Erase, 4, 9, "\u0391\u03A3\u0392"},
      {"\u0391\u03A35 pcs\u0392", Op::Spans, 4, 9, "\u0391\u03A3\u0392"},
      {"\u0391\u03A3\u0392", Op::Erase, 4, 6, "\u0391\u03A3"},
      // Characters whose lower case has another length: the Kelvin sign (two
      // bytes shorter in the copy), İ (one byte longer), the Ohm sign.
      {"2 \u212AW", Op::Cut, 2, 4, "2 "},
      {"\u01305 kg", Op::Cut, 3, 7, "\u0130"},
      {"\u0130\u0130 x", Op::Erase, 0, 2, "\u0130 x"},
      {"\u2126 5 W", Op::Spans, 3, 7, "\u2126"},
      {"\u2126 5 W", Op::Replace, 0, 3, "(x) 5 W"},
  };
  for (const auto& c : cases) {
    ItemText t(c.in);
    switch (c.op) {
      case Op::Cut:
        t.cut(c.a, c.b);
        break;
      case Op::Erase:
        t.erase_source(c.a, c.b);
        break;
      case Op::Replace:
        t.replace_source(c.a, c.b, "(x)");
        break;
      case Op::Spans:
        t.remove_source_spans({{c.a, c.b}});
        break;
    }
    EXPECT_EQ(t.text(), c.out) << c.in;
    EXPECT_EQ(t.lower(), textservices::to_lower(c.out)) << c.in;
  }
}

// Several changes in a row, the copy read only at the end.
TEST(ItemText, LowerCopyFollowsChangesReadLater) {
  ItemText t("\u0391\u03A3 1 \u03A3 2 \u0392");
  t.erase_source(5, 7);   // «1 »
  t.erase_source(8, 10);  // «2 »
  EXPECT_EQ(t.text(), "\u0391\u03A3 \u03A3 \u0392");
  EXPECT_EQ(t.lower(), textservices::to_lower(t.text()));
  ItemText k("\u212A 5 kg \u212A");
  k.cut(2, 7);  // «5 kg » of the copy
  EXPECT_EQ(k.text(), "\u212A \u212A");
  EXPECT_EQ(k.lower(), "k k");
}

// The examples of item_text.h, and how offsets of the copy map to the text.
TEST(ItemText, SpansOfTheCopyMapOutwardToWholeCharacters) {
  ItemText t("Cap, 5 PCS");
  EXPECT_EQ(t.lower(), "cap, 5 pcs");
  EXPECT_TRUE(t.same_offsets());
  t.cut(3, 10);
  EXPECT_EQ(t.text(), "Cap");
  EXPECT_EQ(t.lower(), "cap");

  ItemText k("2 \u212AW");
  EXPECT_FALSE(k.same_offsets());
  EXPECT_EQ(k.lower(), "2 kw");
  EXPECT_EQ(k.source_begin(2), 2u);
  EXPECT_EQ(k.source_end(3), 5u);  // inside «k»: the end of the Kelvin sign
  k.cut(2, 4);
  EXPECT_EQ(k.text(), "2 ");
  EXPECT_TRUE(k.same_offsets());

  // İ lower-cases to «i» and a combining dot: an offset inside that pair
  // maps back to the start of İ.
  ItemText i("\u0130x");
  EXPECT_EQ(i.lower_start(1), 0u);
  EXPECT_EQ(i.source_begin(1), 0u);
  EXPECT_EQ(i.lower_at_text_offsets(), "__x");
}

TEST(ItemText, HandsBothTextsOver) {
  ItemText t("\u0391\u03A35 pcs\u0392");
  t.cut(4, 9);
  std::string text, lower;
  t.take_text_and_lower(&text, &lower);
  EXPECT_EQ(text, "\u0391\u03A3\u0392");
  EXPECT_EQ(lower, textservices::to_lower(text));
}

}  // namespace
}  // namespace tenderkit::internal
