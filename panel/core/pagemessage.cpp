/*
 * Maps each message code that has a case to a fixed Chinese text for display. The codes carry no
 * data and the function keeps no state, so a page can hold a PageMessage and ask for its wording
 * whenever it draws. The texts are string literals: they live as long as the program, and a caller
 * must not free or change them.
 */
#include "panel/core/pagemessage.h"

const char* PageMessages::Text(PageMessage message)
{
    switch (message) {
    // Empty rather than null, so a caller can use the result as a string without a check.
    case PageMessage::None: return "";
    case PageMessage::SpaceNameEmpty: return "请输入地点名称";
    case PageMessage::SpaceFull: return "地点数量超过上限";
    case PageMessage::SpaceDeleteNoSel: return "没有选中地点，无法删除";
    case PageMessage::SpaceSaveNoSel: return "没有选中地点，无法保存";
    case PageMessage::SpaceNameChanged: return "当前地点与选中地点名不同，无法保存";
    case PageMessage::RoleNameEmpty: return "人物名为空";
    case PageMessage::RoleNameExists: return "此人物名已经存在";
    case PageMessage::RoleNameIsGroup: return "此人物名已经作为组织名存在";
    case PageMessage::RoleFull: return "人物数量超过上限";
    case PageMessage::RoleDeleteNoSel: return "没有选中人物，无法删除";
    case PageMessage::RoleSaveNoSel: return "没有选中人物，无法保存";
    case PageMessage::RoleNameChanged: return "当前名字与选中人物名不同，无法保存";
    case PageMessage::GroupNameEmpty: return "组织名为空";
    case PageMessage::GroupNameExists: return "此组织名已经存在";
    case PageMessage::GroupNameIsRole: return "此组织名已经作为人物名存在";
    case PageMessage::NoSuchPlace: return "此地点名不存在";
    case PageMessage::GroupFull: return "组织数量超过上限";
    case PageMessage::GroupDeleteNoSel: return "没有选中组织，无法删除";
    case PageMessage::GroupSaveNoSel: return "没有选中组织，无法保存";
    case PageMessage::GroupNameChanged: return "当前名字与选中组织名不同，无法保存";
    // Worded as for RoleDeleteNoSel but a separate value, so either text can change alone.
    case PageMessage::MemberRemoveNoSel: return "没有选中人物，无法删除";
    // The 32 is typed into the text here and in EventTooManyMembers, so a changed limit has to be
    // edited in both.
    case PageMessage::GroupTooManyMembers: return "组织成员已达上限（32个），无法增加";
    case PageMessage::GroupUnknownMember: return "成员中有不存在的人物";
    case PageMessage::GroupDuplicateMember: return "成员中有重复的名字";
    case PageMessage::EventNameEmpty: return "事件名为空";
    case PageMessage::EventNameExists: return "此事件名已经存在";
    case PageMessage::EventFull: return "事件数量超过上限";
    case PageMessage::EventDeleteNoSel: return "没有选中事件，无法删除";
    case PageMessage::EventIsSystem: return "无法删除系统事件";
    case PageMessage::EventSaveNoSel: return "没有选中事件，无法保存";
    case PageMessage::EventNameChanged: return "当前名字与选中事件名不同，无法保存";
    case PageMessage::ParticipantRemoveNoSel: return "没有选中人物或者组织，无法删除";
    case PageMessage::EventTooManyMembers: return "事件参与者已达上限（32个），无法增加";
    case PageMessage::EventUnknownMember: return "参与者中有不存在的人物或组织";
    case PageMessage::EventDuplicateMember: return "参与者中有重复的名字";
    case PageMessage::TimeNothingSelected: return "没有选中部或者章节";
    case PageMessage::TimeEndBeforeStart: return "结束时间小于开始时间";
    // A question, unlike the notices above.
    case PageMessage::LifeNoOverlapQuestion: return "生存期没有交集，仍然增加吗?";
    }
    // Reached by a value with no case above; the result is still a valid, empty string.
    return "";
}
