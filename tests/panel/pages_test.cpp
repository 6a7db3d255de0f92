/*
 * Drives the panel's place, person, organisation, event and time pages through their widgets and
 * checks what arrives in the story. A test types into fields found by object name, clicks a
 * button, then compares the StoryData behind the panel, the widgets and in places the saved file,
 * read again into a second CStory. Dialog answers are queued in prompts before the click that
 * opens the dialog; messages and questions collect there for checking. Refusals run from one table
 * through a single parameterised test that also compares the story byte for byte. The last two
 * tests use their dialogs alone, without a panel.
 */
#include "panelfixture.h"

#include "panel/gbkfieldguard.h"

#include "panel/cdiaevent.h"
#include "panel/cdiagroup.h"
#include "panel/cdiarole.h"
#include "panel/cdiaselect.h"
#include "panel/cdiaspace.h"
#include "panel/cdiatime.h"
#include "panel/core/pagemessage.h"
#include "panel/gbktext.h"
#include "story/storymodel.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTabBar>

#include <cstring>

namespace {

// Record fields hold GBK bytes in a fixed-size Text64, so they are decoded before being compared
// with QString literals.
QString fieldText(const Text64& field)
{
    return GbkText::decodeField(field);
}

// Names go into the model and into FindEventByName as GBK bytes. The result is unwrapped with
// value() straight away, so pass text that GBK can represent.
std::string gbk(const QString& text)
{
    return GbkText::encode(text).value();
}

// Takes the expected wording from the panel's own message table. A case built with it checks which
// message appears and keeps passing when the wording changes; cases with a literal check the
// wording too.
QString pageText(PageMessage message)
{
    return QString::fromUtf8(PageMessages::Text(message));
}

// Midnight, because stored times carry a time of day: day(2020, 9, 29) must come back as
// "20200929000000". UTC keeps the value independent of the machine's time zone.
QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0), Qt::UTC);
}

// The search starts at the page because object names such as "name" and "add" repeat from page to
// page. A missing widget, or one of another class, is reported by its name; EXPECT is used since
// ASSERT cannot return from a function that has a result.
template <class Widget> Widget* child(QWidget* page, const char* name)
{
    auto* widget = page->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(nullptr, widget) << name;
    return widget;
}

// Empties the field by editing it, then types the new text. An empty text therefore leaves the
// field blank, which the refusal cases for missing names rely on.
void type(QWidget* page, const char* field, const QString& text)
{
    auto* edit = child<QLineEdit>(page, field);
    edit->selectAll();
    edit->del();
    typeText(edit, text);
}

void pickDate(QWidget* page, const char* field, const QDateTime& value)
{
    child<QDateTimeEdit>(page, field)->setDateTime(value);
}

// Clears first, so that selecting the row that is already selected still counts as a change and
// loads the record again. Row -1 leaves nothing selected.
void selectRow(QListWidget* list, int row)
{
    list->clearSelection();
    if (row >= 0)
        list->item(row)->setSelected(true);
}

// Answers the pick dialog by selecting the items at rows, then pressing 确定.
std::function<int(QDialog&)> pickRows(std::vector<int> rows)
{
    // The rows are captured by value: the callback runs later, when a click opens the dialog, and
    // pickRows has returned by then.
    return [rows](QDialog& dialog) {
        // A cast to a reference throws if some other dialog opened, so a wrong dialog fails the
        // test instead of being answered by mistake.
        auto& select = dynamic_cast<CDiaSelect&>(dialog);
        for (int row : rows)
            select.list()->item(row)->setSelected(true);
        select.accept();
        return select.result();
    };
}

} // namespace

// Every page test starts from the small story: place 青城, protagonist 林风.
class PageTest : public PanelTest {
protected:
    // The base SetUp comes first, since the story is created through the panel and prompts it
    // prepares. Starting with no messages matters because tests count them exactly; the file name
    // is the one that later checks load again.
    void SetUp() override
    {
        PanelTest::SetUp();
        createSmallStory(file("pages.db"));
        ASSERT_TRUE(prompts->messages.empty());
    }

    StoryModel model() { return StoryModel(panel->data()); }

    void addPlace(const QString& name)
    {
        type(spacePageOf(panel), "name", name);
        click("add", spacePageOf(panel));
    }

    // Sets the name and the life span and leaves the page's other fields as they stand. Whatever a
    // test typed or checked beforehand, such as ability or camp, goes into the new person.
    void addPerson(const QString& name, const QDateTime& from, const QDateTime& to)
    {
        QWidget* page = rolePageOf(panel);
        type(page, "name", name);
        pickDate(page, "lifeStart", from);
        pickDate(page, "lifeEnd", to);
        click("add", page);
    }
};

// One refused click: the page at tab is opened, setUp brings it into the state to be refused, then
// the button with this object name is pressed and expected must be the one message shown. The name
// becomes part of the test's name.
struct RefusalCase {
    const char* name;
    int tab;
    std::function<void(PageTest&, CStoryDiaBar&)> setUp;
    const char* button;
    QString expected;
};

class PageRefusalTest : public PageTest, public ::testing::WithParamInterface<RefusalCase> { };

// Gives the story one organisation and one event, so that the pages have a record to work on, then
// runs the case. A refusal passes when exactly one message appears and StoryData is unchanged.
TEST_P(PageRefusalTest, RefusesWithItsMessageAndChangesNothing)
{
    const RefusalCase& refusal = GetParam();
    {
        // The records are added through a StoryModel over the panel's data, without the pages
        // noticing. 青城 already exists from the small story, so it can serve as headquarters and as
        // event place.
        StoryModel setup(panel->data());
        GroupFields group;
        group.name = gbk(QStringLiteral("天门"));
        group.hq = gbk(QStringLiteral("青城"));
        group.lifeStart = DayTime::FromFields(2020, 1, 1);
        group.lifeEnd = DayTime::FromFields(2020, 12, 31);
        ASSERT_EQ(ModelResult::Ok, setup.AddGroup(group));
        EventFields event;
        event.name = gbk(QStringLiteral("比武"));
        event.place = gbk(QStringLiteral("青城"));
        event.start = DayTime::FromFields(2020, 2, 1);
        event.end = DayTime::FromFields(2020, 2, 2);
        ASSERT_EQ(ModelResult::Ok, setup.AddEvent(event));
    }
    // Brings the pages up to date with the records just added behind their back. Cases that change
    // nothing, such as OrganisationAddExisting, need 天门 to be loaded in the fields by now.
    panel->RefreshStoryTree();
    tabsOf(panel)->setCurrentIndex(refusal.tab);
    // The page is taken before setUp runs, so the button is looked up on the case's own page even
    // if setUp selects something elsewhere.
    QWidget* page = currentPageOf(panel);
    refusal.setUp(*this, *panel);
    // Cleared after setUp, so the count below covers the click alone.
    prompts->messages.clear();

    // A copy of the complete struct, compared by bytes after the click: a change in a field that
    // no case mentions would be noticed as well.
    const auto before = std::make_unique<StoryData>(panel->data());
    click(refusal.button, page);

    ASSERT_EQ(1u, prompts->messages.size());
    EXPECT_EQ(refusal.expected, prompts->messages[0]);
    EXPECT_EQ(0, std::memcmp(before.get(), &panel->data(), sizeof(StoryData)));
}

namespace {

// For cases where the freshly loaded page is already the state to refuse: the name field holds an
// existing record, no member is selected, or nothing is chosen in the story tree.
void none(PageTest&, CStoryDiaBar&) { }

// Works on the page that is open, whatever tab number is passed, so the case's tab must be open
// already and must be an EditorPage for the cast to hold. The name field keeps its text, which is
// why saving then complains about the selection and not about an empty name.
void clearSelection(CStoryDiaBar& panel, int tab)
{
    auto* page = static_cast<EditorPage*>(currentPageOf(panel));
    (void)tab;
    page->list()->clearSelection();
}

// Several rows also fix the order of the checks, because their state breaks more than one rule and
// a single message must win. The row names must differ, as the tests are named after them.
const RefusalCase kRefusals[] = {
    { "PlaceAddEmpty", CStoryDiaBar::TabSpace,
        [](PageTest&, CStoryDiaBar& p) { type(spacePageOf(p), "name", QString()); }, "add",
        QStringLiteral("请输入地点名称") },
    { "PlaceSaveEmptyBeforeSelection", CStoryDiaBar::TabSpace,
        [](PageTest&, CStoryDiaBar& p) {
            // Both rules are broken here, no selection and no name. The message about the name is
            // expected, so the name is checked before the selection.
            clearSelection(p, 0);
            type(spacePageOf(p), "name", QString());
        },
        "save", QStringLiteral("请输入地点名称") },
    { "PlaceDeleteNothing", CStoryDiaBar::TabSpace,
        [](PageTest&, CStoryDiaBar& p) { clearSelection(p, 0); }, "remove",
        QStringLiteral("没有选中地点，无法删除") },
    { "PlaceSaveNothing", CStoryDiaBar::TabSpace,
        [](PageTest&, CStoryDiaBar& p) { clearSelection(p, 0); }, "save",
        QStringLiteral("没有选中地点，无法保存") },
    { "PlaceSaveRenamed", CStoryDiaBar::TabSpace,
        [](PageTest&, CStoryDiaBar& p) { type(spacePageOf(p), "name", QStringLiteral("白城")); },
        "save", QStringLiteral("当前地点与选中地点名不同，无法保存") },

    { "PersonAddEmpty", CStoryDiaBar::TabRole,
        [](PageTest&, CStoryDiaBar& p) { type(rolePageOf(p), "name", QString()); }, "add",
        QStringLiteral("人物名为空") },
    { "PersonAddExisting", CStoryDiaBar::TabRole, none, "add", QStringLiteral("此人物名已经存在") },
    { "PersonAddOrganisationName", CStoryDiaBar::TabRole,
        [](PageTest&, CStoryDiaBar& p) { type(rolePageOf(p), "name", QStringLiteral("天门")); },
        "add", QStringLiteral("此人物名已经作为组织名存在") },
    { "PersonDeleteNothing", CStoryDiaBar::TabRole,
        [](PageTest&, CStoryDiaBar& p) { clearSelection(p, 0); }, "remove",
        QStringLiteral("没有选中人物，无法删除") },
    { "PersonSaveNothing", CStoryDiaBar::TabRole,
        [](PageTest&, CStoryDiaBar& p) { clearSelection(p, 0); }, "save",
        QStringLiteral("没有选中人物，无法保存") },
    { "PersonSaveRenamed", CStoryDiaBar::TabRole,
        [](PageTest&, CStoryDiaBar& p) { type(rolePageOf(p), "name", QStringLiteral("林雨")); },
        "save", QStringLiteral("当前名字与选中人物名不同，无法保存") },

    { "OrganisationAddEmpty", CStoryDiaBar::TabGroup,
        [](PageTest&, CStoryDiaBar& p) { type(groupPageOf(p), "name", QString()); }, "add",
        QStringLiteral("组织名为空") },
    { "OrganisationAddExisting", CStoryDiaBar::TabGroup, none, "add",
        QStringLiteral("此组织名已经存在") },
    { "OrganisationAddPersonName", CStoryDiaBar::TabGroup,
        [](PageTest&, CStoryDiaBar& p) { type(groupPageOf(p), "name", QStringLiteral("林风")); },
        "add", QStringLiteral("此组织名已经作为人物名存在") },
    { "OrganisationAddNoHeadquarters", CStoryDiaBar::TabGroup,
        [](PageTest&, CStoryDiaBar& p) {
            // A name not yet in use gets the click past the duplicate check; with 天门 still in the
            // field the refusal would be about the name. An empty headquarters is reported like an
            // unknown place.
            type(groupPageOf(p), "name", QStringLiteral("地门"));
            type(groupPageOf(p), "hq", QString());
        },
        "add", QStringLiteral("此地点名不存在") },
    { "OrganisationSaveUnknownHeadquarters", CStoryDiaBar::TabGroup,
        [](PageTest&, CStoryDiaBar& p) { type(groupPageOf(p), "hq", QStringLiteral("白城")); },
        "save", QStringLiteral("此地点名不存在") },
    { "OrganisationDeleteNothing", CStoryDiaBar::TabGroup,
        [](PageTest&, CStoryDiaBar& p) { clearSelection(p, 0); }, "remove",
        QStringLiteral("没有选中组织，无法删除") },
    { "OrganisationSaveNothing", CStoryDiaBar::TabGroup,
        [](PageTest&, CStoryDiaBar& p) { clearSelection(p, 0); }, "save",
        QStringLiteral("没有选中组织，无法保存") },
    { "OrganisationSaveRenamed", CStoryDiaBar::TabGroup,
        [](PageTest&, CStoryDiaBar& p) { type(groupPageOf(p), "name", QStringLiteral("地门")); },
        "save", QStringLiteral("当前名字与选中组织名不同，无法保存") },
    { "OrganisationRemoveNoMember", CStoryDiaBar::TabGroup, none, "removeMember",
        QStringLiteral("没有选中人物，无法删除") },

    { "EventAddEmpty", CStoryDiaBar::TabEvent,
        [](PageTest&, CStoryDiaBar& p) { type(eventPageOf(p), "name", QString()); }, "add",
        QStringLiteral("事件名为空") },
    { "EventAddSystemEventName", CStoryDiaBar::TabEvent,
        [](PageTest&, CStoryDiaBar& p) {
            // This event was created by the story for its protagonist and does not appear in the
            // event list, yet its name counts as taken.
            type(eventPageOf(p), "name", QStringLiteral("林风进入剧情"));
        },
        "add", pageText(PageMessage::EventNameExists) },
    { "EventAddNoPlace", CStoryDiaBar::TabEvent,
        [](PageTest&, CStoryDiaBar& p) {
            // 比武 is loaded in the field and would be refused as a duplicate, so a new name is
            // typed to reach the check of the place.
            type(eventPageOf(p), "name", QStringLiteral("论剑"));
            type(eventPageOf(p), "place", QString());
        },
        "add", QStringLiteral("此地点名不存在") },
    { "EventDeleteNothing", CStoryDiaBar::TabEvent,
        [](PageTest&, CStoryDiaBar& p) { clearSelection(p, 0); }, "remove",
        QStringLiteral("没有选中事件，无法删除") },
    { "EventSaveNothing", CStoryDiaBar::TabEvent,
        [](PageTest&, CStoryDiaBar& p) { clearSelection(p, 0); }, "save",
        pageText(PageMessage::EventSaveNoSel) },
    { "EventSaveRenamed", CStoryDiaBar::TabEvent,
        [](PageTest&, CStoryDiaBar& p) { type(eventPageOf(p), "name", QStringLiteral("论剑")); },
        "save", pageText(PageMessage::EventNameChanged) },
    { "EventRemoveNoParticipant", CStoryDiaBar::TabEvent, none, "removeMember",
        QStringLiteral("没有选中人物或者组织，无法删除") },

    { "TimesNothingSelected", CStoryDiaBar::TabTime, none, "save",
        QStringLiteral("没有选中部或者章节") },
    { "TimesEndBeforeStart", CStoryDiaBar::TabTime,
        [](PageTest& test, CStoryDiaBar& p) {
            // The second chapter of the first part must be selected before the date is set;
            // without a selection the save stops at the message of TimesNothingSelected. The part
            // begins on 2020-01-01, so an end in June 2019 lies before the chapter's start.
            test.select(expandedPart(treeOf(p), 0)->child(1));
            pickDate(timePageOf(p), "end", day(2019, 6, 1));
        },
        "save", QStringLiteral("结束时间小于开始时间") },
};

} // namespace

// Test names may hold only ASCII letters, digits and underscores and must be unique within the
// suite, so the row names keep to that.
INSTANTIATE_TEST_SUITE_P(Pages, PageRefusalTest, ::testing::ValuesIn(kRefusals),
    [](const ::testing::TestParamInfo<RefusalCase>& testInfo) {
        return std::string(testInfo.param.name);
    });

TEST_F(PageTest, PlacesAreAddedOnceAndTheirRemovalClearsReferences)
{
    // The same name is added twice: the second click is passed over without a message, and the
    // count stays at two, 青城 and 京城.
    addPlace(QStringLiteral("京城"));
    addPlace(QStringLiteral("京城"));
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_EQ(2, panel->data().spaceCount);
    QListWidget* places = spacePageOf(panel)->list();
    ASSERT_EQ(2, places->count());
    // After an add the first place stays selected and the typed name stays in the field.
    EXPECT_TRUE(places->item(0)->isSelected());
    EXPECT_EQ(QStringLiteral("京城"), child<QLineEdit>(spacePageOf(panel), "name")->text());

    // An organisation based in 京城 and an event there; removing 京城 empties both references.
    tabsOf(panel)->setCurrentIndex(CStoryDiaBar::TabGroup);
    QWidget* groups = groupPageOf(panel);
    type(groups, "name", QStringLiteral("天门"));
    type(groups, "hq", QStringLiteral("京城"));
    click("add", groups);
    QWidget* events = eventPageOf(panel);
    type(events, "name", QStringLiteral("论剑"));
    type(events, "place", QStringLiteral("京城"));
    click("add", events);
    ASSERT_TRUE(prompts->messages.empty());

    // Rows follow the order of adding: 青城 is row 0 and 京城 row 1.
    selectRow(places, 1);
    click("remove", spacePageOf(panel));
    EXPECT_EQ(1, panel->data().spaceCount);
    EXPECT_EQ(1, places->count());
    // Removing a place keeps the organisation and the event and empties their place fields. The
    // event is looked up by name because system events share the array, so its index is not known
    // in advance.
    EXPECT_TRUE(panel->data().groups[0].hq.empty());
    EXPECT_TRUE(panel->data()
                    .events[panel->story().FindEventByName(gbk(QStringLiteral("论剑")))]
                    .place.empty());
    // The other pages show the records as they are now.
    EXPECT_TRUE(child<QLineEdit>(groups, "hq")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(events, "place")->text().isEmpty());

    // A second CStory reads the file, which shows that the removal was saved and not just made in
    // memory.
    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(file("pages.db").toStdString()));
    EXPECT_EQ(1, reread.Data().spaceCount);
}

// The composite view draws no places: a place change saves the story and leaves the view alone.
TEST_F(PageTest, APlaceChangeSavesWithoutRedrawingTheCompositeView)
{
    // Lets refreshes left over from creating the story arrive before the counters are reset;
    // otherwise they would be counted against the added place.
    flush();
    recorder.compositeRefreshes = 0;
    recorder.progress.clear();
    addPlace(QStringLiteral("京城"));
    // A refresh still waiting has to be delivered before the count is checked, or a zero would
    // prove nothing.
    flush();
    EXPECT_EQ(0, recorder.compositeRefreshes);
    // The whole sequence is compared, so a second run of the save steps would fail here as well as
    // a missing one.
    EXPECT_EQ(std::vector<int>({ 0, 20, 90, 100 }), recorder.progress);
    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(file("pages.db").toStdString()));
    EXPECT_EQ(2, reread.Data().spaceCount);
}

TEST_F(PageTest, PlaceDescriptionIsSavedAndShown)
{
    QWidget* page = spacePageOf(panel);
    auto* desc = child<QPlainTextEdit>(page, "desc");
    desc->clear();
    typeText(desc, QStringLiteral("山中小城"));
    click("save", page);
    EXPECT_EQ(QStringLiteral("山中小城"), fieldText(panel->data().spaces[0].desc));
    // The editor is emptied and the place deselected and selected again, so the text checked below
    // must come from the stored record and not from what was typed.
    desc->clear();
    selectRow(spacePageOf(panel)->list(), -1);
    selectRow(spacePageOf(panel)->list(), 0);
    EXPECT_EQ(QStringLiteral("山中小城"), desc->toPlainText());
}

TEST_F(PageTest, PeopleComeWithSystemEventsThatFollowTheirLife)
{
    recorder.compositeRefreshes = 0;
    QWidget* page = rolePageOf(panel);
    // Numbers are read from the leading digits: "12abc" is stored as 12. The wealth lies outside
    // the 32-bit range; cut to its low 32 bits, -5000000000 would become -705032704.
    type(page, "ability", QStringLiteral("12abc"));
    type(page, "wealth", QStringLiteral("-5000000000"));
    child<QRadioButton>(page, "female")->setChecked(true);
    child<QRadioButton>(page, "enemy")->setChecked(true);
    addPerson(QStringLiteral("张三"), day(2000, 1, 1), day(2050, 12, 31));
    flush();
    ASSERT_TRUE(prompts->messages.empty());

    // A reference to the panel's own data, so the checks after the later save see the new values.
    // The event indexes found below stay valid too, because saving a person changes its system
    // events in place.
    const StoryData& story = panel->data();
    ASSERT_EQ(2, story.roleCount);
    const StoryRole& person = story.roles[1];
    EXPECT_EQ(0, person.lead);
    EXPECT_EQ(kSexFemale, person.sex);
    EXPECT_EQ(kCampEnemy, person.camp);
    EXPECT_EQ(12, person.ability);
    EXPECT_EQ(-5000000000LL, person.wealth);
    const int enter = panel->story().FindEventByName(gbk(QStringLiteral("张三进入剧情")));
    const int leave = panel->story().FindEventByName(gbk(QStringLiteral("张三退出剧情")));
    ASSERT_GE(enter, 0);
    ASSERT_GE(leave, 0);
    EXPECT_EQ("20000101000000", story.events[enter].span.start.str());
    EXPECT_EQ("20501231000000", story.events[leave].span.end.str());
    EXPECT_EQ(QStringLiteral("张三"), fieldText(story.events[enter].members[0]));
    // The new person is selected and loaded; system events never reach the event list.
    EXPECT_TRUE(rolePageOf(panel)->list()->item(1)->isSelected());
    EXPECT_TRUE(child<QRadioButton>(page, "enemy")->isChecked());
    EXPECT_EQ(0, eventPageOf(panel)->list()->count());
    // One add stores a person and two system events, yet the composite view is refreshed once.
    EXPECT_EQ(1, recorder.compositeRefreshes);

    pickDate(page, "lifeStart", day(2010, 5, 1));
    child<QRadioButton>(page, "friend")->setChecked(true);
    child<QRadioButton>(page, "male")->setChecked(true);
    click("save", page);
    // The entering event has no length: its start and its end both move to the new first day of
    // life.
    EXPECT_EQ("20100501000000", story.events[enter].span.start.str());
    EXPECT_EQ("20100501000000", story.events[enter].span.end.str());
    EXPECT_EQ(kCampFriend, story.roles[1].camp);
    EXPECT_EQ(kSexMale, story.roles[1].sex);

    // Reloading shows the stored values.
    selectRow(rolePageOf(panel)->list(), 0);
    EXPECT_TRUE(child<QCheckBox>(page, "lead")->isChecked());
    selectRow(rolePageOf(panel)->list(), 1);
    EXPECT_FALSE(child<QCheckBox>(page, "lead")->isChecked());
    EXPECT_EQ(QStringLiteral("12"), child<QLineEdit>(page, "ability")->text());
    // The whole 64-bit value comes back, not its low 32 bits.
    EXPECT_EQ(QStringLiteral("-5000000000"), child<QLineEdit>(page, "wealth")->text());
    EXPECT_TRUE(child<QRadioButton>(page, "friend")->isChecked());
}

TEST_F(PageTest, OrganisationsTakePickedMembersAndAskAboutLivesThatDoNotMeet)
{
    // The pick dialog lists people in story order, so the rows used below are 0 for 林风, 1 for 张三
    // and 2 for 古人.
    addPerson(QStringLiteral("张三"), day(2020, 1, 1), day(2020, 6, 30));
    addPerson(QStringLiteral("古人"), day(1800, 1, 1), day(1850, 1, 1));
    ASSERT_TRUE(prompts->messages.empty());

    QWidget* page = groupPageOf(panel);
    tabsOf(panel)->setCurrentIndex(CStoryDiaBar::TabGroup);
    type(page, "name", QStringLiteral("天门"));
    prompts->dialogs.push_back(pickRows({ 0 }));
    click("pickHq", page);
    EXPECT_EQ(QStringLiteral("青城"), child<QLineEdit>(page, "hq")->text());
    pickDate(page, "lifeStart", day(2020, 1, 1));
    pickDate(page, "lifeEnd", day(2030, 1, 1));
    // Without a selected organisation a picked member is not taken.
    prompts->dialogs.push_back(pickRows({ 1 }));
    // The callback must be queued before the click, which opens the dialog and consumes the
    // answer. The organisation is not stored yet, so the picked person has no record to join.
    click("addMember", page);
    EXPECT_EQ(0, membersOf(groupPageOf(panel))->count());

    click("add", page);
    ASSERT_TRUE(prompts->messages.empty());
    EXPECT_EQ(1, panel->data().groupCount);
    EXPECT_GE(panel->story().FindEventByName(gbk(QStringLiteral("天门进入剧情"))), 0);

    // 林风 and 张三 join; a second pick of 张三 changes nothing; 古人 lived too early.
    prompts->dialogs.push_back(pickRows({ 0 }));
    click("addMember", page);
    // Two rows are selected but one person is taken, the first in list order. That is 张三; 古人 is
    // left out, and so no question about lives is asked.
    prompts->dialogs.push_back(pickRows({ 1, 2 }));
    click("addMember", page);
    prompts->dialogs.push_back(pickRows({ 1 }));
    click("addMember", page);
    EXPECT_TRUE(prompts->questions.empty());
    // 古人 lived from 1800 to 1850 and 天门 exists from 2020 to 2030, so the spans do not meet and the
    // page asks. The queued answer is no, which keeps the membership at two.
    prompts->confirmAnswers.push_back(false);
    prompts->dialogs.push_back(pickRows({ 2 }));
    click("addMember", page);
    ASSERT_EQ(1u, prompts->questions.size());
    EXPECT_EQ(QStringLiteral("生存期没有交集，仍然增加吗?"), prompts->questions[0]);

    const StoryGroup& group = panel->data().groups[0];
    ASSERT_EQ(2, group.memberCount);
    EXPECT_EQ(QStringLiteral("林风"), fieldText(group.members[0]));
    EXPECT_EQ(QStringLiteral("张三"), fieldText(group.members[1]));
    EXPECT_EQ(2, membersOf(groupPageOf(panel))->count());

    // Removing 张三 from the story removes the membership; the page shows it.
    tabsOf(panel)->setCurrentIndex(CStoryDiaBar::TabRole);
    selectRow(rolePageOf(panel)->list(), 1);
    click("remove", rolePageOf(panel));
    EXPECT_EQ(1, panel->data().groups[0].memberCount);
    EXPECT_EQ(1, membersOf(groupPageOf(panel))->count());
}

TEST_F(PageTest, AddingAnOrganisationStoresItsListedMembersThenEmptiesTheList)
{
    QWidget* page = groupPageOf(panel);
    type(page, "name", QStringLiteral("天门"));
    type(page, "hq", QStringLiteral("青城"));
    pickDate(page, "lifeStart", day(2020, 1, 1));
    pickDate(page, "lifeEnd", day(2020, 12, 31));
    click("add", page);
    prompts->dialogs.push_back(pickRows({ 0 }));
    click("addMember", page); // lands in 天门, which is selected
    ASSERT_EQ(1, panel->data().groups[0].memberCount);

    // 地门 is added with the member list as it stands: 林风.
    type(page, "name", QStringLiteral("地门"));

    // The new organisation takes over the members listed on the page, unlike a new event, which
    // starts without participants. The visible list is then emptied although the record holds 林风,
    // so the rows are selected again below to load it.
    click("add", page);
    ASSERT_TRUE(prompts->messages.empty());
    ASSERT_EQ(2, panel->data().groupCount);
    EXPECT_EQ(1, panel->data().groups[1].memberCount);
    EXPECT_EQ(0, membersOf(groupPageOf(panel))->count());
    selectRow(groupPageOf(panel)->list(), 0);
    selectRow(groupPageOf(panel)->list(), 1);
    EXPECT_EQ(1, membersOf(groupPageOf(panel))->count());
}

TEST_F(PageTest, EventsKeepTheirParticipantsAndShowInTheOverview)
{
    tabsOf(panel)->setCurrentIndex(CStoryDiaBar::TabEvent);
    QWidget* page = eventPageOf(panel);
    type(page, "name", QStringLiteral("比武"));
    prompts->dialogs.push_back(pickRows({ 0 }));
    click("pickPlace", page);
    pickDate(page, "start", day(2020, 1, 1));
    pickDate(page, "end", day(2020, 1, 3));
    // Participants listed before the add are not stored.
    membersOf(eventPageOf(panel))->addItem(QStringLiteral("林风"));
    click("add", page);
    ASSERT_TRUE(prompts->messages.empty());
    // System events are stored in the same array, so the index has to be looked up. It stays
    // usable below because the later add does not move this event.
    const int index = panel->story().FindEventByName(gbk(QStringLiteral("比武")));
    ASSERT_GE(index, 0);
    EXPECT_EQ(kEventCustom, panel->data().events[index].kind);
    EXPECT_EQ(0, panel->data().events[index].memberCount);
    EXPECT_EQ(0, membersOf(eventPageOf(panel))->count());
    EXPECT_TRUE(child<QRadioButton>(page, "custom")->isChecked());

    prompts->dialogs.push_back(pickRows({ 0 }));
    click("addPerson", page);
    EXPECT_TRUE(prompts->questions.empty()); // the event lies inside 林风's life
    ASSERT_EQ(1, panel->data().events[index].memberCount);

    // The first chapter covers the event: its overview names it.
    select(chapterItem(0, 0));
    EXPECT_TRUE(overviewOf(panel)->toPlainText().contains(QStringLiteral("比武")))
        << overviewOf(panel)->toPlainText().toStdString();

    // A second custom event; deleting the first leaves the second and the system events.
    type(page, "name", QStringLiteral("论剑"));
    // Place and dates are still in the fields from the first event, so a new name is enough for a
    // second one.
    click("add", page);
    ASSERT_EQ(2, eventPageOf(panel)->list()->count());
    // This count includes system events, while the page's list holds custom ones. Comparing both
    // shows that exactly one event went and that it was the selected one.
    const int events = panel->data().eventCount;
    selectRow(eventPageOf(panel)->list(), 0);
    EXPECT_EQ(1, membersOf(eventPageOf(panel))->count());
    click("remove", page);
    EXPECT_EQ(events - 1, panel->data().eventCount);
    ASSERT_EQ(1, eventPageOf(panel)->list()->count());
    EXPECT_EQ(QStringLiteral("论剑"), eventPageOf(panel)->list()->item(0)->text());
    EXPECT_GE(panel->story().FindEventByName(gbk(QStringLiteral("林风进入剧情"))), 0);
}

TEST_F(PageTest, ListsHoldAtMost32MembersOrParticipants)
{
    // Adds 33 people through the model. With 林风 in row 0 they fill rows 1 to 33 of the pick
    // dialog, one more than an organisation can hold.
    StoryModel setup(panel->data());
    for (int i = 0; i < 33; ++i) {
        RoleFields person;
        person.name = gbk(QStringLiteral("人%1").arg(i));
        // The last one lives later: a full list is refused without asking about lives first.
        const int year = i == 32 ? 2030 : 2020;
        person.lifeStart = DayTime::FromFields(year, 1, 1);
        person.lifeEnd = DayTime::FromFields(year, 12, 31);
        ASSERT_EQ(ModelResult::Ok, setup.AddRole(person));
    }
    panel->RefreshStoryTree();
    QWidget* page = groupPageOf(panel);
    type(page, "name", QStringLiteral("天门"));
    type(page, "hq", QStringLiteral("青城"));
    pickDate(page, "lifeStart", day(2020, 1, 1));
    pickDate(page, "lifeEnd", day(2020, 12, 31));
    click("add", page);
    // Rows 1 to 32 fill the organisation and row 33 is refused with the single message expected
    // below. That last person lives in 2030, outside the organisation's 2020, so a check of lives
    // made before the check for a full list would have left a question.
    for (int row = 1; row <= 33; ++row) {
        prompts->dialogs.push_back(pickRows({ row }));
        click("addMember", page);
    }
    EXPECT_EQ(32, panel->data().groups[0].memberCount);
    EXPECT_EQ(32, membersOf(groupPageOf(panel))->count());
    ASSERT_EQ(1u, prompts->messages.size());
    EXPECT_EQ(pageText(PageMessage::GroupTooManyMembers), prompts->messages[0]);
    EXPECT_TRUE(prompts->questions.empty());
}

TEST_F(PageTest, SavingAPartsTimeMovesTheNextPartAndRespreadsTheChapters)
{
    recorder.compositeRefreshes = 0;
    select(treeOf(panel)->topLevelItem(0));
    tabsOf(panel)->setCurrentIndex(CStoryDiaBar::TabTime);
    auto* start = child<QDateTimeEdit>(timePageOf(panel), "start");
    // The start cannot be edited here; the checks below show starts being moved by the save of the
    // preceding part or chapter.
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(QStringLiteral("2020-01-01"), start->text());
    pickDate(timePageOf(panel), "end", day(2020, 9, 29));
    click("save", timePageOf(panel));
    flush();
    ASSERT_TRUE(prompts->messages.empty());

    const StoryData& story = panel->data();
    EXPECT_EQ("20200929000000", story.parts[0].span.end.str());
    EXPECT_EQ("20200930000000", story.parts[1].span.start.str());
    // 272 days over 3 chapters: the second starts about 90 days in.
    EXPECT_EQ("20200101000000", story.parts[0].chapters[0].span.start.str());
    // 272 / 3 is about 90.7 days, and 90 days after 2020-01-01 is 2020-03-31, February having 29
    // days. Only year and month are compared, which leaves the exact day and hour of the split
    // open.
    EXPECT_EQ(std::string("202003"), story.parts[0].chapters[1].span.start.str().substr(0, 6));
    EXPECT_EQ(1, recorder.compositeRefreshes);
    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(file("pages.db").toStdString()));
    // The start of the second part was changed by saving the first, so finding it in the file
    // shows that the neighbour was stored too.
    EXPECT_EQ("20200930000000", reread.Data().parts[1].span.start.str());

    // A chapter: the next chapter starts the day after its new end.
    select(chapterItem(1, 0));
    pickDate(timePageOf(panel), "end", day(2020, 10, 10));
    click("save", timePageOf(panel));
    EXPECT_EQ("20201010000000", story.parts[1].chapters[0].span.end.str());
    EXPECT_EQ("20201011000000", story.parts[1].chapters[1].span.start.str());
    EXPECT_EQ(QStringLiteral("2020-10-10"), child<QDateTimeEdit>(timePageOf(panel), "end")->text());
}

TEST_F(PageTest, ACompositeClickSelectsOnTheMatchingPage)
{
    addPerson(QStringLiteral("张三"), day(2020, 1, 1), day(2020, 6, 30));
    // 张三 was just added and is selected, so the click has to move the selection to row 0. The
    // first argument leads to the person page here, the second is the person's index.
    panel->selectFromComposite(1, 0);
    EXPECT_EQ(CStoryDiaBar::TabRole, tabsOf(panel)->currentIndex());
    EXPECT_TRUE(rolePageOf(panel)->list()->item(0)->isSelected());
    EXPECT_FALSE(rolePageOf(panel)->list()->item(1)->isSelected());
    EXPECT_EQ(QStringLiteral("林风"), child<QLineEdit>(rolePageOf(panel), "name")->text());
}

// The keyboard reaches a page's controls row by row, the page's own buttons among its fields.
TEST_F(PageTest, TheKeyboardGoesThroughEachPageRowByRow)
{
    const std::pair<QWidget*, QStringList> pages[] = {
        { spacePageOf(panel), { "list", "name", "desc", "add", "remove", "save", "card" } },
        { rolePageOf(panel),
            { "list", "name", "male", "female", "birthday", "ability", "wealth", "friend", "enemy",
                "unknown", "lifeStart", "lifeEnd", "desc", "add", "remove", "save", "card" } },
        { groupPageOf(panel),
            { "list", "name", "hq", "lifeStart", "lifeEnd", "members", "desc", "pickHq",
                "addMember", "removeMember", "add", "remove", "save", "card" } },
        { eventPageOf(panel),
            { "list", "name", "place", "start", "end", "members", "desc", "pickPlace", "addPerson",
                "addOrganisation", "removeMember", "add", "remove", "save", "card" } },
    };
    // The pages are checked without opening their tabs, since the walk below does not ask whether
    // a widget is visible.
    for (const auto& [page, expected] : pages) {
        QWidget* first = page->findChild<QWidget*>(QStringLiteral("list"));
        ASSERT_NE(nullptr, first);
        QStringList order;
        QWidget* widget = first;
        // The focus chain is a ring through the whole window, so the walk ends on returning to the
        // list. Widgets of other pages, disabled ones, those Tab does not reach, unnamed ones and
        // Qt's inner "qt_" parts are skipped. The loop tests at its end so that the list itself is
        // recorded.
        do {
            const QString name = widget->objectName();
            if (page->isAncestorOf(widget) && widget->isEnabled()
                && (widget->focusPolicy() & Qt::TabFocus) && !name.isEmpty()
                && !name.startsWith(QLatin1String("qt_")))
                order << name;
            widget = widget->nextInFocusChain();
        } while (widget != first);
        EXPECT_EQ(expected, order) << page->objectName().toStdString();
    }
}

// Every text field of the pages holds what its record field holds: 62 bytes, 31 汉字.
TEST_F(PageTest, EveryTextFieldOfThePagesStopsAtItsRecordsSize)
{
    const std::pair<QWidget*, std::vector<const char*>> pages[] = {
        { spacePageOf(panel), { "name", "desc" } },
        { rolePageOf(panel), { "name", "ability", "wealth", "desc" } },
        { groupPageOf(panel), { "name", "hq", "desc" } },
        { eventPageOf(panel), { "name", "place", "desc" } },
    };
    // Each of these characters takes two bytes in GBK: 40 need 80 bytes, and the 62 that fit hold
    // 31 of them.
    const QString tooLong(40, QChar(0x5B57));
    for (const auto& [page, names] : pages) {
        for (const char* name : names) {
            const std::string where = page->objectName().toStdString() + " " + name;
            QWidget* field = page->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(nullptr, field) << where;
            // Emptied for each field, so that exactly one message per overlong insertion can be
            // required.
            prompts->messages.clear();
            // Single-line fields and descriptions are different widget classes with separate calls
            // for inserting, but the same limit and message apply. The text goes in as one
            // insertion, like a paste.
            if (auto* line = qobject_cast<QLineEdit*>(field)) {
                line->clear();
                line->insert(tooLong);
                EXPECT_EQ(31, line->text().size()) << where;
            } else {
                auto* lines = qobject_cast<QPlainTextEdit*>(field);
                ASSERT_NE(nullptr, lines) << where;
                lines->clear();
                lines->insertPlainText(tooLong);
                EXPECT_EQ(31, lines->toPlainText().size()) << where;
            }
            ASSERT_EQ(1u, prompts->messages.size()) << where;
            EXPECT_EQ(GbkFieldGuard::cutMessage(62), prompts->messages[0]) << where;
        }
    }
}

TEST(PickDialogTest, PicksTheFirstSelectedNameOrNothing)
{
    CDiaSelect dialog(QStringLiteral("role"),
        { QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙") });
    // Accepting without a selection still closes the dialog as accepted, so a caller has to look
    // at the picked name to learn that nothing was chosen.
    dialog.accept();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_TRUE(dialog.pickedName().isEmpty());

    // Row 2 is selected before row 1, yet 乙 in row 1 is picked: the position in the list decides,
    // not the order of selecting.
    dialog.list()->item(2)->setSelected(true);
    dialog.list()->item(1)->setSelected(true);
    dialog.accept();
    EXPECT_EQ(QStringLiteral("乙"), dialog.pickedName());
    EXPECT_EQ(1, dialog.pickedIndex());

    CDiaSelect empty(QStringLiteral("group"), {});
    EXPECT_EQ(0, empty.list()->count());
}

TEST(NewStoryDialogTest, OffersItsDefaultsAndRefusesANonNumber)
{
    FakePrompts prompts;
    CDiaStoryNew dialog(prompts);
    const NewStoryAnswers defaults = dialog.answers();
    EXPECT_EQ(gbk(QStringLiteral("必填")), defaults.title);
    EXPECT_EQ(gbk(QStringLiteral("必填，最大地域名")), defaults.place);
    EXPECT_EQ(3, defaults.parts);
    EXPECT_EQ(1024, defaults.chaptersPerPart);
    EXPECT_TRUE(defaults.male);
    EXPECT_TRUE(defaults.relativeNumbering);
    // The difference of two times counts days: the default story lasts 3 × 365 = 1095 of them.
    EXPECT_EQ(1095.0, defaults.end - defaults.start);
    EXPECT_EQ(QStringLiteral("yyyy-MM-dd"), dialog.startEdit()->displayFormat());

    // Text that is not a number stops accept(): the dialog does not become accepted and one
    // message appears. answers() still reads the current widgets, so the switch to female shows
    // after the refusal.
    dialog.chaptersEdit()->setText(QStringLiteral("许多"));
    dialog.femaleButton()->click();
    dialog.accept();
    EXPECT_NE(QDialog::Accepted, dialog.result());
    ASSERT_EQ(1u, prompts.messages.size());
    EXPECT_FALSE(dialog.answers().male);
}
