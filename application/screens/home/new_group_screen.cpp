#include "application/screens/home/new_group_screen.h"

#include <algorithm>

#include <glibmm/markup.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_routes.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/widgets/kit/settings_style.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

}  // namespace

NewGroupScreen::NewGroupScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), scope_(appProviderContainer()) {
  set_name("NewGroupScreen");
  get_style_context()->add_class("app-page");
  installSettingsStyles();
  installStyleSheetOnce(R"css(
    .new-group-create { background-image: none; background-color: alpha(#7C6FF0, 0.16); color: #7C6FF0;
                        border: none; border-radius: 12px; padding: 6px 14px; font-weight: 600; }
    .new-group-create:disabled { background-color: alpha(#7C6FF0, 0.08); color: alpha(#7C6FF0, 0.5); }
    .new-group-name-label { font-size: 12px; }
  )css");
  // The action: a tonal button whose text gives way to a small loader while the group is made.
  createFace_.add(createText_);
  createFace_.add(createLoader_);
  createText_.set_text(tr("Create group", "Csoport létrehozása"));
  createFace_.set_visible_child(createText_);
  create_.add(createFace_);
  create_.set_name("CreateGroup");
  create_.get_style_context()->add_class("new-group-create");
  create_.set_valign(Gtk::ALIGN_CENTER);
  create_.set_margin_end(8);
  create_.signal_clicked().connect([this] { create(); });
  // The name: its label above, the group icon in front.
  auto* nameBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* nameLabel = Gtk::make_managed<Gtk::Label>(tr("Group name", "Csoport neve"));
  nameLabel->set_xalign(0);
  nameLabel->get_style_context()->add_class("settings-small-label");
  nameLabel->get_style_context()->add_class("new-group-name-label");
  nameLabel->set_mnemonic_widget(name_);
  nameBox->pack_start(*nameLabel, Gtk::PACK_SHRINK);
  name_.set_placeholder_text(tr("Group name", "Csoport neve"));
  name_.set_icon_from_icon_name("system-users-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  prepareEditableField(name_);
  nameBox->pack_start(name_, Gtk::PACK_SHRINK);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(8);
  column->set_margin_bottom(16);
  column->pack_start(*Gtk::make_managed<SettingsSurface>(*nameBox, SettingsInsets::all(14)), Gtk::PACK_SHRINK);
  // The candidates fill the rest, in a surface of their own.
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_vexpand(true);
  scroller->add(rows_);
  auto* list = Gtk::make_managed<SettingsSurface>(*scroller, SettingsInsets{6, 14, 6, 14});
  list->set_vexpand(true);
  column->pack_start(*list, Gtk::PACK_EXPAND_WIDGET);
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(tr("New group", "Új csoport"), *column);
  scaffold->addBarAction(create_);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  scope_.listen(usersProvider, [this](const auto*, const auto&) { fillCandidates(); });
  fillCandidates();
  show_all();
}

void NewGroupScreen::fillCandidates() {
  discardChildren(rows_);
  const auto me = scope_.read(sessionProvider).me;
  const auto& users = scope_.read(usersProvider);
  if (!users.valueOrNull()) return;
  for (const auto& u : *users.valueOrNull()) {
    if ((me && u.id == me->id) || !u.isActive) continue;
    // The person's picture (no presence mark), the name in bold, "AI Member" under a bot's name,
    // and the tick at the end.
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_name("CandidateRow");
    row->set_margin_top(6);
    row->set_margin_bottom(6);
    auto* avatar = Gtk::make_managed<AvatarView>(22);
    avatar->showUser(u, std::nullopt, false);
    row->pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->set_name("CandidateName");
    name->set_markup("<b>" + Glib::Markup::escape_text(u.displayName) + "</b>");
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    if (u.isBot) {
      auto* subtitle = Gtk::make_managed<Gtk::Label>(tr("AI Member", "MI tag"));
      subtitle->set_xalign(0);
      subtitle->get_style_context()->add_class("dim-label");
      texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    check->set_name("Candidate");
    check->set_valign(Gtk::ALIGN_CENTER);
    check->set_active(std::find(selection_.begin(), selection_.end(), u.id) != selection_.end());
    const std::string id = u.id;
    check->signal_toggled().connect([this, check, id] { toggle(id, check->get_active()); });
    row->pack_end(*check, Gtk::PACK_SHRINK);
    if (!rows_.get_children().empty()) rows_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    rows_.pack_start(*row, Gtk::PACK_SHRINK);
  }
  rows_.show_all();
}

void NewGroupScreen::toggle(const std::string& id, bool on) {
  std::erase(selection_, id);
  if (on) selection_.push_back(id);
}

void NewGroupScreen::create() {
  if (creating_) return;
  const std::string name = trimmedText(name_.get_text());
  if (name.empty() || selection_.empty()) {
    AppToast::show(this, tr("Give the group a name and pick at least one member",
                            "Adj nevet a csoportnak, és válassz legalább egy tagot"));
    return;
  }
  setCreating(true);
  runCreate(name, selection_).detach();
}

void NewGroupScreen::setCreating(bool creating) {
  creating_ = creating;
  create_.set_sensitive(!creating);
  createFace_.set_visible_child(creating ? static_cast<Gtk::Widget&>(createLoader_) : createText_);
}

platform::Task<void> NewGroupScreen::runCreate(std::string name, std::vector<std::string> ids) {
  auto& conversations = platform::state::notifierOf(scope_.container(), conversationsProvider);
  try {
    Conversation group = co_await platform::guarded(lifetime_, conversations.createGroup(std::move(name), std::move(ids)));
    // The chat replaces this page, so back leads below the former form.
    PushOptions o;
    o.routeName = AppRoutes::chat(group.id);
    o.backFallback = homeScreenPage();
    appNavigator().replaceTop(appMaterialRoute(chatScreenPage(group.id), o));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::error(this, tr("Could not create the group", "Nem sikerült létrehozni a csoportot"));
    setCreating(false);
  }
}

}  // namespace vantrel
