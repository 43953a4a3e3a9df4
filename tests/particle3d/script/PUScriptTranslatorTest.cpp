/*
 * Checks the helpers that turn the values of a script property into numbers, flags, strings,
 * vectors and quaternions, and the keyword table. Test texts are compiled first, so the helpers
 * work on the same kind of nodes that a script yields. Three layers are told apart: the parse
 * functions convert values and may leave a half-written vector, the check function judges whether
 * a property suits a kind, and the property functions read a whole property and leave the output
 * alone on failure. The checks are looser than the conversions in places, so a passed check does
 * not promise a successful read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/particle3d/script/PUScriptTranslator.h"
#include "tests/particle3d/support/puscriptSupport.h"

namespace bolt {
namespace {

using T = PUScriptTranslator;

// The first property of a compiled one-line text.
struct Property {
    // The text has to compile to at least one node, and the first must be a property: the lookup
    // throws on an empty list, but the cast below does not test the type.
    explicit Property(const std::string& text) : compiled(puscript_test::compile(text)) {}
    const PUPropertyAbstractNode& node() const {
        return static_cast<const PUPropertyAbstractNode&>(*compiled.nodes.at(0));
    }
    // The pointer is borrowed from the compiled text, so it must not be used after this object is
    // gone.
    const PUAbstractNode* value(size_t i) const { return node().values.at(i).get(); }
    puscript_test::CompiledText compiled;
};

// Values are addressed by position: 0 is "1.5", 1 is "2abc", 2 is "abc", 3 is "-4", 4 is "-1", 5
// is "TRUE", 6 is "1" and 7 is "true".
TEST(PUScriptTranslator, SingleValueConversions) {
    const Property p("p 1.5 2abc abc -4 -1 TRUE 1 true");
    float f = 7.0f;
    EXPECT_TRUE(T::parseFloatValue(p.value(0), f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(T::parseFloatValue(p.value(1), f));  // a leading number is enough
    EXPECT_EQ(f, 2.0f);
    EXPECT_FALSE(T::parseFloatValue(p.value(2), f));
    // The failed conversion leaves the 2 from the call before.
    EXPECT_EQ(f, 2.0f);

    int i = 0;
    EXPECT_TRUE(T::parseIntValue(p.value(3), i));
    EXPECT_EQ(i, -4);
    EXPECT_FALSE(T::parseIntValue(p.value(2), i));
    unsigned u = 0;
    EXPECT_TRUE(T::parseUIntValue(p.value(4), u));
    EXPECT_EQ(u, 4294967295u);  // "%u" wraps a minus sign

    // Reading a flag succeeds for each of these words, but only the lower-case "true" gives true;
    // "TRUE" and "1" give false. The flag is set to true before both of those reads, so a function
    // that wrote nothing would be noticed.
    bool b = true;
    EXPECT_TRUE(T::parseBoolValue(p.value(5), b));
    EXPECT_FALSE(b);
    b = true;
    EXPECT_TRUE(T::parseBoolValue(p.value(6), b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(T::parseBoolValue(p.value(7), b));
    EXPECT_TRUE(b);
    std::string s;
    EXPECT_TRUE(T::parseStringValue(p.value(2), s));
    EXPECT_EQ(s, "abc");
}

TEST(PUScriptTranslator, OnlyAtomsConvert) {
    // The value of "p" is the nested property made from its unclosed body.
    const Property p("p {\n 3\n");
    // The rest of the test means something only if the value really is a property node, so it
    // stops here otherwise.
    ASSERT_EQ(p.value(0)->type, PUAbstractNode::Property);
    float f = 1.0f;
    int i = 1;
    unsigned u = 1;
    bool b = true;
    std::string s = "kept";
    EXPECT_FALSE(T::parseFloatValue(p.value(0), f));
    EXPECT_FALSE(T::parseIntValue(p.value(0), i));
    EXPECT_FALSE(T::parseUIntValue(p.value(0), u));
    EXPECT_FALSE(T::parseBoolValue(p.value(0), b));
    EXPECT_FALSE(T::parseStringValue(p.value(0), s));
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(s, "kept");
    // A null node is answered with false, like a node of the wrong type.
    EXPECT_FALSE(T::parseFloatValue(nullptr, f));
}

TEST(PUScriptTranslator, VectorConversions) {
    const Property two("p 1 2");
    Vec3 v(9.0f, 9.0f, 9.0f);
    // Two values cannot fill three components: x and y are written before the list runs out, and
    // the call reports failure with z still at 9.
    EXPECT_FALSE(T::parseVec3Values(two.node().values.begin(), two.node().values.end(), v));
    EXPECT_EQ(v, Vec3(1.0f, 2.0f, 9.0f));  // the components read stay

    const Property broken("p 1 x 3");
    v.set(9.0f, 9.0f, 9.0f);
    // Conversion stops at the first value that is no number. The 3 behind the "x" is never stored,
    // so z keeps its 9.
    EXPECT_FALSE(T::parseVec3Values(broken.node().values.begin(), broken.node().values.end(), v));
    EXPECT_EQ(v, Vec3(1.0f, 9.0f, 9.0f));

    const Property four("p 1 2 3 4");
    Vec2 v2;
    // Surplus values do no harm at this level: the first two of the four are taken. Exact counts
    // are a matter for the property check.
    EXPECT_TRUE(T::parseVec2Values(four.node().values.begin(), four.node().values.end(), v2));
    EXPECT_EQ(v2, Vec2(1.0f, 2.0f));
    Vec4 v4;
    EXPECT_TRUE(T::parseVec4Values(four.node().values.begin(), four.node().values.end(), v4));
    EXPECT_EQ(v4.w, 4.0f);
    Quaternion q;
    EXPECT_TRUE(T::parseQuaternionValues(four.node().values.begin(), four.node().values.end(), q));
    EXPECT_EQ(q.w, 1.0f);  // scripts write w first
    EXPECT_EQ(q.x, 2.0f);
    EXPECT_EQ(q.y, 3.0f);
    EXPECT_EQ(q.z, 4.0f);
}

struct CheckCase {
    const char* text;
    // The kind is a plain int so that a number outside the named kinds, such as 42, can be passed
    // too.
    int kind;
    bool passes;
};

class PUScriptTranslatorChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PUScriptTranslatorChecks, CheckPropertyValues) {
    const Property p(GetParam().text);
    EXPECT_EQ(T::checkPropertyValues(&p.node(), GetParam().kind), GetParam().passes)
        << GetParam().text << " kind " << GetParam().kind;
}

// Number and vector kinds need the right count and convertible values, so "1 x 3" fails as a
// three-part vector. A colour is judged by its count alone: three or four values pass even when
// they are letters. The string kind accepts a single value of any node type shown here, also a
// nested property that the string conversion refuses. An unknown kind passes when there is a
// value.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PUScriptTranslatorChecks,
    ::testing::Values(CheckCase{"p 1.5", T::ValueFloat, true}, CheckCase{"p x", T::ValueFloat, false},
                      CheckCase{"p 1 2", T::ValueFloat, false}, CheckCase{"p x", T::ValueBool, true},
                      CheckCase{"p {\n", T::ValueBool, true},  // the brace is an atom here
                      CheckCase{"p {\n 3\n", T::ValueBool, false}, CheckCase{"p 3", T::ValueUInt, true},
                      CheckCase{"p -3", T::ValueInt, true}, CheckCase{"p x", T::ValueInt, false},
                      CheckCase{"p x", T::ValueString, true}, CheckCase{"p {\n 3\n", T::ValueString, true},
                      CheckCase{"p x y", T::ValueString, false}, CheckCase{"p 1 2", T::ValueVec2, true},
                      CheckCase{"p 1", T::ValueVec2, false}, CheckCase{"p 1 2", T::ValueVec3, false},
                      CheckCase{"p 1 2 3", T::ValueVec3, true}, CheckCase{"p 1 2 3 4", T::ValueVec3, false},
                      CheckCase{"p 1 x 3", T::ValueVec3, false}, CheckCase{"p 1 2 3 4", T::ValueVec4, true},
                      CheckCase{"p 1 2 3", T::ValueVec4, false}, CheckCase{"p a b c", T::ValueColour, true},
                      CheckCase{"p a b c d", T::ValueColour, true}, CheckCase{"p 1 2", T::ValueColour, false},
                      CheckCase{"p 1 2 3 4 5", T::ValueColour, false}, CheckCase{"p 1 2 3 4", T::ValueQuaternion, true},
                      CheckCase{"p 1 2 3", T::ValueQuaternion, false}, CheckCase{"p anything", 42, true}));

// Each temporary property lives until the end of its full expression, so the node pointer is valid
// during the call and no longer.
TEST(PUScriptTranslator, WholePropertyReadsLeaveTheOutputOnFailure) {
    float f = 7.0f;
    EXPECT_TRUE(T::propertyFloat(&Property("p 2.5").node(), f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_FALSE(T::propertyFloat(&Property("p 1 2").node(), f));
    EXPECT_EQ(f, 2.5f);
    unsigned u = 3;
    EXPECT_FALSE(T::propertyUInt(&Property("p x").node(), u));
    EXPECT_EQ(u, 3u);
    bool b = false;
    EXPECT_TRUE(T::propertyBool(&Property("p true").node(), b));
    EXPECT_TRUE(b);
    std::string s = "kept";
    EXPECT_FALSE(T::propertyString(&Property("p a b").node(), s));
    EXPECT_EQ(s, "kept");

    // A conversion that fails half way leaves the whole vector as it was.
    Vec3 v(9.0f, 9.0f, 9.0f);
    // The plain vector conversion would have left 1 in x for this text; the whole-property read
    // must not let that through.
    EXPECT_FALSE(T::propertyVec3(&Property("p 1 x 3").node(), v));
    EXPECT_EQ(v, Vec3(9.0f, 9.0f, 9.0f));
    EXPECT_TRUE(T::propertyVec3(&Property("p 1 2 3").node(), v));
    EXPECT_EQ(v, Vec3(1.0f, 2.0f, 3.0f));
    Vec4 colour(1.0f, 1.0f, 1.0f, 1.0f);
    // Three values satisfy the colour check, but the read needs four and so fails without touching
    // the colour.
    EXPECT_FALSE(T::propertyColour(&Property("p 0.5 0.5 0.5").node(), colour));  // passes the check only
    EXPECT_EQ(colour.x, 1.0f);
    EXPECT_TRUE(T::propertyColour(&Property("p 0.5 0.25 0 1").node(), colour));
    EXPECT_EQ(colour.y, 0.25f);
    Quaternion q;
    // With w first, the values 0 1 0 0 mean w = 0 and x = 1.
    EXPECT_TRUE(T::propertyQuaternion(&Property("p 0 1 0 0").node(), q));
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.w, 0.0f);
}

TEST(PUScriptTranslator, CountChecks) {
    const Property p("p 1 2 3");
    EXPECT_TRUE(T::hasValues(&p.node()));
    EXPECT_TRUE(T::hasAtMostValues(&p.node(), 3));
    EXPECT_FALSE(T::hasAtMostValues(&p.node(), 2));
    // Both bounds are inclusive: three values lie between 3 and 4.
    EXPECT_TRUE(T::hasValueCountBetween(&p.node(), 3, 4));
    EXPECT_FALSE(T::hasValueCountBetween(&p.node(), 1, 2));

    // This property is built by hand to have a name and no values at all.
    PUPropertyAbstractNode empty(nullptr);
    empty.name = "p";
    EXPECT_FALSE(T::hasValues(&empty));
    EXPECT_TRUE(T::hasAtMostValues(&empty, 0));
    // An empty property fails for each kind from 0 to 10, including those that accept any single
    // value.
    for (int kind = 0; kind <= 10; ++kind) EXPECT_FALSE(T::checkPropertyValues(&empty, kind)) << kind;
    // An atom is no property.
    PUAtomAbstractNode atom(nullptr);
    atom.value = "1";
    EXPECT_FALSE(T::checkPropertyValues(&atom, T::ValueFloat));
}

// The constants are positions in the table, so a keyword inserted or removed without its constant
// would shift the texts behind it. The samples are spread over the table to notice that.
TEST(PUScriptKeywordTable, IndicesHoldTheirKeywords) {
    const struct {
        unsigned index;
        const char* text;
    } entries[] = {{KW_GROUP_MASK, "group_mask"},   {KW_TECHNIQUE, "technique"},
                   {KW_DYN_CURVED_SPLINE, "dyn_curved_spline"}, {KW_RIBBONTRAIL_COLOUR_CHANGE, "ribbontrail_colour_change"},
                   {KW_SET, "set"},                 {KW_SHAPE_BOX, "Box"},
                   {KW_SCENE_NODE_POSITION, "scene_node_position"}};
    for (const auto& entry : entries) EXPECT_EQ(PUScriptKeywordTable::text(entry.index), entry.text) << entry.index;
    // The count must stay one above the last constant; a keyword added at the end has to move this
    // check along.
    EXPECT_EQ(KW_SCENE_NODE_POSITION + 1, PUScriptKeywordTable::KEYWORD_COUNT);

    // Doubled texts match at both indices; case matters; empty entries match nothing.
    EXPECT_TRUE(PUScriptKeywordTable::matches("point", KW_POINT));
    EXPECT_TRUE(PUScriptKeywordTable::matches("point", KW_COLLISION_POINT));
    EXPECT_TRUE(PUScriptKeywordTable::matches("start_texture_coords_range", KW_TEXANIM_START_TEXTURE_COORDS_RANGE));
    // The shape name is stored as "Box" and the other keyword as "box", and each matches only its
    // own spelling.
    EXPECT_FALSE(PUScriptKeywordTable::matches("box", KW_SHAPE_BOX));
    EXPECT_TRUE(PUScriptKeywordTable::matches("box", KW_BOX));
    EXPECT_FALSE(PUScriptKeywordTable::matches("", 500));
    // An index without a keyword reads as empty text instead of failing.
    EXPECT_EQ(PUScriptKeywordTable::text(999), "");
    EXPECT_EQ(PUScriptKeywordTable::text(5000), "");
}

}  // namespace
}  // namespace bolt
