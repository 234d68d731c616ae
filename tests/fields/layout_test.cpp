/*
 * Checks that a layout text is parsed into a flat list of items, where a group stands before its
 * contents, and that malformed text throws std::logic_error.
 */
#include "fields/layout.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace buoyspec {
namespace {

TEST(Layout, GroupsRecordTheirExtentAndRepeat) {
  Layout layout("(1X,I3,1X,4(I2,1X),F6.2)");
  const auto& items = layout.items();
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[3].kind, ItemKind::Group);
  EXPECT_EQ(items[3].repeat, 4);
  // The end is the index just past the group's last item: the group is item 3, its contents are 4
  // and 5, and F6.2 is 6.
  EXPECT_EQ(items[3].end, 6);
  EXPECT_EQ(items[6].kind, ItemKind::Real);
  EXPECT_EQ(items[6].width, 6);
  EXPECT_EQ(items[6].decimals, 2);
  EXPECT_EQ(layout.reversion_start(), 3);
}

TEST(Layout, ReversionStartsAtTheLastOuterGroup) {
  EXPECT_EQ(Layout("(F6.4,9F9.4,/,1(6X,9F9.4))").reversion_start(), 3);
  // The last group of the outer level is item 2; the one nested in it, item 4, does not count.
  EXPECT_EQ(Layout("(2(I2),3(I3,2(I1)))").reversion_start(), 2);
  EXPECT_EQ(Layout("(I3,F6.2)").reversion_start(), 0);
}

TEST(Layout, LiteralsSlashesAndRepeatedFields) {
  Layout layout("('SPECTRAL TABLE',/,3A,2X,A30)");
  const auto& items = layout.items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].literal, "SPECTRAL TABLE");
  EXPECT_EQ(items[1].kind, ItemKind::Slash);
  EXPECT_EQ(items[2].kind, ItemKind::Text);
  EXPECT_EQ(items[2].repeat, 3);
  // An A without a width is stored with width 0.
  EXPECT_EQ(items[2].width, 0);
  EXPECT_EQ(items[3].kind, ItemKind::Skip);
  EXPECT_EQ(items[3].width, 2);
  EXPECT_EQ(items[4].width, 30);
}

TEST(Layout, MalformedLayoutsAreRefused) {
  for (const char* text : {"I3", "(I3", "(I3,)", "(,I3)", "(Q3)", "(F6)", "(F6.6)", "(X)",
                           "(I3 I4)", "(I0)", "('abc)", "(I3))", "(0(I3))"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Layout{text}, std::logic_error);
  }
}

}  // namespace
}  // namespace buoyspec
