#pragma once

// The messages the editor pages and the time page show. Texts are UTF-8 (PageMessages::Text).
enum class PageMessage {
    None = 0, // success, or a refusal the page shows nothing for

    // place page
    SpaceNameEmpty, // "请输入地点名称"
    SpaceFull, // "地点数量超过上限"
    SpaceDeleteNoSel, // "没有选中地点，无法删除"
    SpaceSaveNoSel, // "没有选中地点，无法保存"
    SpaceNameChanged, // "当前地点与选中地点名不同，无法保存"

    // people page
    RoleNameEmpty, // "人物名为空"
    RoleNameExists, // "此人物名已经存在"
    RoleNameIsGroup, // "此人物名已经作为组织名存在"
    RoleNameTooLong, // "人物名太长，最多27个汉字（54字节）：…"
    RoleFull, // "人物数量超过上限"
    RoleDeleteNoSel, // "没有选中人物，无法删除"
    RoleSaveNoSel, // "没有选中人物，无法保存"
    RoleNameChanged, // "当前名字与选中人物名不同，无法保存"

    // organisation page
    GroupNameEmpty, // "组织名为空"
    GroupNameExists, // "此组织名已经存在"
    GroupNameIsRole, // "此组织名已经作为人物名存在"
    GroupNameTooLong, // "组织名太长，最多27个汉字（54字节）：…"
    NoSuchPlace, // "此地点名不存在" (organisation and event pages)
    GroupFull, // "组织数量超过上限"
    GroupDeleteNoSel, // "没有选中组织，无法删除"
    GroupSaveNoSel, // "没有选中组织，无法保存"
    GroupNameChanged, // "当前名字与选中组织名不同，无法保存"
    MemberRemoveNoSel, // "没有选中人物，无法删除"
    GroupTooManyMembers, // "组织成员已达上限（32个），无法增加"
    GroupUnknownMember, // "成员中有不存在的人物"
    GroupDuplicateMember, // "成员中有重复的名字"

    // event page
    EventNameEmpty, // "事件名为空"
    EventNameExists, // "此事件名已经存在"
    EventFull, // "事件数量超过上限"
    EventDeleteNoSel, // "没有选中事件，无法删除"
    EventIsSystem, // "无法删除系统事件"
    EventSaveNoSel, // "没有选中事件，无法保存"
    EventNameChanged, // "当前名字与选中事件名不同，无法保存"
    ParticipantRemoveNoSel, // "没有选中人物或者组织，无法删除"
    EventTooManyMembers, // "事件参与者已达上限（32个），无法增加"
    EventUnknownMember, // "参与者中有不存在的人物或组织"
    EventDuplicateMember, // "参与者中有重复的名字"

    // time page
    TimeNothingSelected, // "没有选中部或者章节"
    TimeEndBeforeStart, // "结束时间小于开始时间"

    // question before adding a member or participant whose life does not overlap
    LifeNoOverlapQuestion, // "生存期没有交集，仍然增加吗?"
};

class PageMessages {
public:
    // The message text in UTF-8; an empty text for None.
    static const char* Text(PageMessage message);
};
