// The entity pattern on the board's classes: each class's tag and property table, spawns that
// start from the constructor and stay apart from each other and from the prototype, the warnings
// of a failed spawn, the body commands on every tag, and the saved form that a fresh spawn reads
// back to the same text, colours and images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cProperty.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;
using entitytest::ColourOf;
using entitytest::TextureOf;

// One expected property, looked up by name on the prototype of the given tag. A null textDefault
// on a text row leaves its value unchecked, as in the TOKEN row for Name, where id and kind alone
// are compared. numberDefault counts for number rows alone.
struct PropertyRow {
  const char* tag;
  const char* name;
  int32_t id;
  bool text;
  const char* textDefault;
  float numberDefault;
};

TEST(EntityPatternTest, EachPrototypeCarriesItsTagAndItsClassesProperties) {
  BoardEnv env;
  // Ids are unique within one class chain, not across classes: 26 is NameText on a token but
  // Acceleration on an actor. A property inserted into a base or in mid-class shifts the ids after
  // it, and the rows here then fail.
  const PropertyRow rows[] = {
      {"TOKEN", "Name", 0, true, nullptr, 0},           {"TOKEN", "Position", 1, false, nullptr, 0},
      {"TOKEN", "Direction", 2, false, nullptr, 0},     {"TOKEN", "Mass", 23, false, nullptr, 0},
      {"TOKEN", "LinearMomentum", 24, false, nullptr, 0}, {"TOKEN", "AngularMomentum", 25, false, nullptr, 0},
      {"TOKEN", "NameText", 26, true, "", 0},           {"TOKEN", "DescText", 27, true, "", 0},
      {"TOKEN", "DescTextB", 28, true, "", 0},          {"TOKEN", "Image", 29, true, "", 0},
      {"TOKEN", "Vial", 30, true, "", 0},               {"TOKEN", "PowerUp", 31, true, "", 0},
      {"TOKEN", "VialLabel", 32, true, "", 0},          {"TOKEN", "Material", 33, true, "", 0},
      {"TOKEN", "Color", 34, true, "ffffff", 0},        {"TOKEN", "DefaultChance", 35, false, nullptr, 100},
      {"TOKEN", "ShadowSize", 36, false, nullptr, 100}, {"FIELD", "Position", 1, false, nullptr, 0},
      {"FIELD", "Mass", 23, false, nullptr, 0},         {"FIELD", "AngularMomentum", 25, false, nullptr, 0},
      {"ARROW", "Position", 1, false, nullptr, 0},      {"ARROW", "AngularMomentum", 25, false, nullptr, 0},
      {"ACTOR", "Mass", 23, false, nullptr, 0},         {"ACTOR", "Acceleration", 26, false, nullptr, 500},
      {"ACTOR", "TargetDirection", 30, false, nullptr, 0}, {"ACTOR", "AnimStand", 31, true, "", 0},
      {"ACTOR", "AnimTokenRightFar", 44, true, "", 0},  {"ACTOR", "Model", 45, true, "", 0},
      {"ACTOR", "Material0", 46, true, "", 0},          {"ACTOR", "Material3", 49, true, "", 0},
      {"ACTOR", "ScaleFactor", 50, false, nullptr, 1},  {"ACTOR", "Radius", 51, false, nullptr, 1},
      {"ACTOR", "ChanceRandom", 56, false, nullptr, 0}, {"ACTOR", "ChanceDouble", 62, false, nullptr, 0},
      {"ACTOR", "NameText", 63, true, "", 0},           {"ACTOR", "WandColor", 64, true, "0", 0},
      {"ACTOR", "FavToken", 66, false, nullptr, 0},     {"ACTOR", "OffsetY", 67, false, nullptr, 0},
      {"ACTOR", "HitOffsetZ", 70, false, nullptr, 0},
  };
  // The ASSERT lines inside the loop end the whole test, so after a missing prototype or property
  // the later rows are not checked. The trace names the row that failed.
  for (const PropertyRow& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " " + row.name);
    cBody* prototype = env.world->GetPrototype(row.tag);
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->GetType(), row.tag);
    EXPECT_EQ(prototype->name, row.tag);
    cProperty* property = prototype->FindProperty(row.name);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetId(), row.id);
    EXPECT_EQ(property->IsString(), row.text);
    if (row.textDefault) {
      EXPECT_EQ(prototype->GetStringProperty(row.name), row.textDefault);
    } else if (!row.text) {
      EXPECT_EQ(prototype->GetProperty(row.name, 0), row.numberDefault);
    }
  }
  // Nothing beyond the bases for fields and arrows: Name, Position, Direction and the three of
  // the physics entity.
  EXPECT_EQ(env.world->GetPrototype("TOKEN")->GetProperties().GetCount(), 17);
  EXPECT_EQ(env.world->GetPrototype("FIELD")->GetProperties().GetCount(), 6);
  EXPECT_EQ(env.world->GetPrototype("ARROW")->GetProperties().GetCount(), 6);
  // The actor's chain: the bases' six, the steering's five and its own forty; the scale saves
  // first and the model second.
  cBody* actor = env.world->GetPrototype("ACTOR");
  // The sum matches the ids in the table: 6 from the bases, 5 for ids 26 to 30 and 40 for ids 31
  // to 70 make 51. The token's 17 comes about the same way, 6 plus 11 for ids 26 to 36.
  EXPECT_EQ(actor->GetProperties().GetCount(), 51);
  // A higher key is written earlier, so 110 goes before 100, and a property with key 0, such as
  // Radius, has no place ahead of them. The order matters because saved lines are run one after
  // the other when read back.
  EXPECT_EQ(actor->FindProperty("ScaleFactor")->key, 110);
  EXPECT_EQ(actor->FindProperty("Model")->key, 100);
  EXPECT_EQ(actor->FindProperty("Radius")->key, 0);
}

TEST(EntityPatternTest, SpawnsStartFromTheConstructorAndStayApart) {
  BoardEnv env;
  cBody* prototype = env.world->GetPrototype("TOKEN");
  // Gives the prototype a colour that differs from the constructor's ffffff, so a spawn that
  // copied the prototype would show 123456 below.
  prototype->SetStringProperty("Color", "123456");
  auto* a = static_cast<ceToken*>(env.world->SpawnEntity("tok", "TOKEN"));
  // The same name is asked for twice on purpose. Scripts and FindBody reach bodies by name, so the
  // second spawn has to come out under a name of its own, tok1.
  auto* b = static_cast<ceToken*>(env.world->SpawnEntity("tok", "TOKEN"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name, "tok");
  EXPECT_EQ(b->name, "tok1");
  EXPECT_EQ(a->GetParent(), env.world);
  // Nothing of the prototype's state is copied.
  EXPECT_EQ(a->GetStringProperty("Color"), "ffffff");
  // Changes one token by script, then reads the other token and the prototype: three different
  // colours show that none of them shares its property storage.
  a->Execute("sp \"Color\" \"ff8000\"");
  EXPECT_EQ(b->GetStringProperty("Color"), "ffffff");
  EXPECT_EQ(prototype->GetStringProperty("Color"), "123456");
  // Only what enters the world builds its models.
  EXPECT_EQ(a->GetModelCount(), 9);
  EXPECT_EQ(prototype->GetModelCount(), 0);
  // Separate sprite objects, so a fade or a new picture on one token cannot show on the other.
  EXPECT_NE(a->GetTokenSprite(), b->GetTokenSprite());
  // Fields join the physics entities, arrows and tokens do not.
  cBody* field = env.world->SpawnEntity("fld", "FIELD");
  cBody* arrow = env.world->SpawnEntity("arw", "ARROW");
  EXPECT_TRUE(field->IsInGroup("PhysicsEntities"));
  EXPECT_FALSE(arrow->IsInGroup("PhysicsEntities"));
  EXPECT_FALSE(a->IsInGroup("PhysicsEntities"));
  EXPECT_EQ(arrow->GetModelCount(), 1);
  EXPECT_EQ(env.world->GetPrototype("ARROW")->GetModelCount(), 0);
}

TEST(EntityPatternTest, AClassWithoutPrototypeWarnsAndSpawnsNothing) {
  BoardEnv env;
  // Taken before the failed spawn, so that a body left behind in the world would show even though
  // the call returns null.
  const int32_t before = env.world->GetChildCount();
  EXPECT_EQ(env.world->SpawnEntity("mover", "ACTIVE"), nullptr);
  EXPECT_EQ(env.world->GetChildCount(), before);
  EXPECT_EQ(env.log.Count("Cannot spawn entity. Body class 'ACTIVE' not found."), 1);
  // The world command takes the same road.
  env.world->Execute("SpawnEntity \"spark\" \"ACTIVE\"");
  // The log is not cleared in between, so the count is cumulative: one warning from the direct
  // call and one from the command.
  EXPECT_EQ(env.log.Count("Cannot spawn entity. Body class 'ACTIVE' not found."), 2);
  // The same command with a known class, which shows that the class and not the command caused the
  // failure above.
  env.world->Execute("SpawnEntity \"t\" \"TOKEN\"");
  EXPECT_NE(env.world->FindBody("t"), nullptr);
}

TEST(EntityPatternTest, ConnectToAndDisconnectFromWorkOnEveryTag) {
  BoardEnv env;
  cBody* token = env.world->SpawnEntity("tok", "TOKEN");
  cBody* field = env.world->SpawnEntity("fld", "FIELD");
  cBody* arrow = env.world->SpawnEntity("arw", "ARROW");
  cBody* actor = env.world->SpawnEntity("act", "ACTOR");
  // ConnectTo names its target, so all four bodies are spawned before the first link is made.
  // Token, field and arrow form a ring, which tests each of these tags both as source and as
  // target.
  token->Execute("ConnectTo \"fld\"");
  field->Execute("ConnectTo \"arw\"");
  arrow->Execute("ConnectTo \"tok\"");
  actor->Execute("ConnectTo \"tok\"");
  EXPECT_TRUE(token->IsConnectedTo(field));
  EXPECT_TRUE(field->IsConnectedTo(arrow));
  EXPECT_TRUE(arrow->IsConnectedTo(token));
  EXPECT_TRUE(actor->IsConnectedTo(token));
  token->Execute("DisconnectFrom \"fld\"");
  EXPECT_FALSE(token->IsConnectedTo(field));
  // Searches everything logged since the setup, so a class that turns down either command with
  // this message fails the test, and the message is printed.
  for (const std::string& message : env.log.Messages()) EXPECT_EQ(message.find("is not available"), std::string::npos) << message;
}

// A body's saved lines run against another body of its class.
void RunLines(cBody* body, const std::string& text) {
  // Lines run in text order, each as its own command on the same body. Empty pieces, such as one
  // after a closing line break, are skipped rather than executed.
  for (const std::string& line : scripttest::SplitCrLf(text)) {
    if (!line.empty()) body->Execute(line.c_str());
  }
}

TEST(EntityPatternTest, SavedEntitiesReadBackIntoFreshSpawns) {
  BoardEnv env;
  auto* token = static_cast<ceToken*>(env.world->SpawnEntity("tok", "TOKEN"));
  cBody* field = env.world->SpawnEntity("fld", "FIELD");
  cBody* arrow = env.world->SpawnEntity("arw", "ARROW");
  // The values differ from the constructor's, for example ShadowSize 1.5 against 100 and Color
  // ff8000 against ffffff, so a line lost in saving cannot pass as a default. The field named by
  // ConnectTo is already spawned.
  RunLines(token, "sp \"Image\" \"token_x\"\r\nsp \"Color\" \"ff8000\"\r\nsp \"Material\" \"SYSTEM/yblended\"\r\n"
                  "sp \"Position\" 1 2 3\r\nsp \"ShadowSize\" 1.5\r\nConnectTo \"fld\"\r\n");
  RunLines(field, "sp \"Position\" 10 20 0\r\nConnectTo \"arw\"\r\n");
  RunLines(arrow, "sp \"Position\" 5 6 7\r\n");
  // An arrow applies nothing: its position stays while the text is kept.
  EXPECT_EQ(arrow->GetPosition(), cVector3(0, 0, 0));

  // Copied into strings while the bodies still exist, in the order token, field, arrow. Both the
  // read-back and the final comparison use these copies after the bodies are deleted.
  const std::string saved[3] = {token->SaveScript("", false).CStr(), field->SaveScript("", false).CStr(),
                                arrow->SaveScript("", false).CStr()};
  EXPECT_NE(saved[0].find("ConnectTo \"fld\"\r\n"), std::string::npos);
  EXPECT_NE(saved[0].find("sp \"Color\" \"ff8000\""), std::string::npos);
  EXPECT_NE(saved[2].find("sp \"Position\" 5.0000000000 6.0000000000 7.0000000000"), std::string::npos);
  // No block for the field's slab and layers.
  EXPECT_EQ(saved[1].find('>'), std::string::npos);
  const ARGB glow = ColourOf(token->GetGlowSprite());
  const std::string image = TextureOf(token->GetTokenSprite());

  // The old bodies must go first: with them in place the new spawns would be renamed, "tok" to
  // "tok1", and the saved links could find the old bodies. The cast gives the list a single
  // pointer type.
  for (cBody* old : {static_cast<cBody*>(token), field, arrow}) env.world->DeleteBody(old);
  auto* token2 = static_cast<ceToken*>(env.world->SpawnEntity("tok", "TOKEN"));
  cBody* field2 = env.world->SpawnEntity("fld", "FIELD");
  cBody* arrow2 = env.world->SpawnEntity("arw", "ARROW");
  // All three spawns stand before any text runs, because the field's text names the arrow and the
  // token's text names the field.
  RunLines(field2, saved[1]);
  RunLines(arrow2, saved[2]);
  RunLines(token2, saved[0]);
  // Saving again must give the same text to the last character, which catches lines that were
  // dropped, reordered or written in another number format.
  EXPECT_EQ(token2->SaveScript("", false).CStr(), saved[0]);
  EXPECT_EQ(field2->SaveScript("", false).CStr(), saved[1]);
  EXPECT_EQ(arrow2->SaveScript("", false).CStr(), saved[2]);
  EXPECT_TRUE(token2->IsConnectedTo(field2));
  EXPECT_TRUE(field2->IsConnectedTo(arrow2));
  EXPECT_EQ(ColourOf(token2->GetGlowSprite()), glow);
  // Pins the value itself, since the line above would also pass if both tokens were wrong alike:
  // Color ff8000 under an alpha of 0x40.
  EXPECT_EQ(glow, 0x40FF8000u);
  EXPECT_EQ(TextureOf(token2->GetTokenSprite()), image);
  // The picture's name is built from the Image property: "tokens/", then token_x, then "_01" for
  // the grade of a fresh token.
  EXPECT_EQ(image, "tokens/token_x_01");
  EXPECT_EQ(TextureOf(token2->GetGlitterSprite()), "tokens/token_x_glitter");
  cMaterial* material = token2->GetTokenSprite()->GetMaterial(0);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetName(), "SYSTEM/yblended");
}

TEST(EntityPatternTest, ARemovedEntityOnlyRunsTheBodysUpdate) {
  BoardEnv env;
  auto* token = static_cast<ceToken*>(env.world->SpawnEntity("tok", "TOKEN"));
  auto* arrow = static_cast<ceArrow*>(env.world->SpawnEntity("arw", "ARROW"));
  token->SetPreview(false);
  env.Step(0.05f);
  // Read after five frames (0.05 s at 0.01 s each), so the values come from entities that have
  // already been updated, not merely constructed.
  const float clock = arrow->GetClock();
  const ARGB colour = ColourOf(token->GetTokenSprite());
  token->MarkRemoved();
  arrow->MarkRemoved();
  // Updated directly and not through the world, whose step could delete the marked bodies and
  // leave the pointers read below dangling.
  token->Update(0.01f, 0.0f);
  arrow->Update(0.01f, 0.0f);
  // Exact equality is intended: the value must be untouched, not merely close.
  EXPECT_EQ(arrow->GetClock(), clock);
  EXPECT_EQ(ColourOf(token->GetTokenSprite()), colour);
  // The next stepped frame confirms the removals and deletes one body per step.
  env.Step(0.02f);
  // Two bodies at one deletion per step need both frames of the 0.02 s; after a single frame one
  // of them would still be found. The lookup goes by name because the old pointers are no longer
  // valid.
  EXPECT_EQ(env.world->FindBody("tok"), nullptr);
  EXPECT_EQ(env.world->FindBody("arw"), nullptr);
}

}  // namespace
