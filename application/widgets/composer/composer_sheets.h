#pragma once
// The composer's sheets, built here so the view only shows one and waits for its answer: the chat
// commands' help, the live location's durations, the people to share as a contact; and the
// desktop's file chooser.
#include <any>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "application/core/chat/composer/composer_payloads.h"
#include "application/models/social/app_user.h"
#include "platform/async/task.h"

namespace vantrel {

// The chat commands, each with its description, and Cancel.
Gtk::Widget* buildComposerSlashHelpSheet();
// A row per kLiveLocationDurations entry; a tap closes the sheet with its index (std::size_t).
Gtk::Widget* buildLiveLocationDurationSheet();
// A row per person; a tap closes the sheet with that AppUser.
Gtk::Widget* buildContactShareSheet(std::vector<AppUser> people);
// The card shared for a person of the people list: what the sharer sees of them, their name.
// Their account e-mail stays out (no profile shows it to other users) and the list knows no
// phone numbers.
ContactCard sharedContactCard(const AppUser& person);
// The card's lines as the confirmation shows them: the name, then each number and address.
std::string contactCardPreview(const ContactCard& card);
// Shows a sheet in the picker style over `context`; what it closed with.
platform::Task<std::any> showComposerPickerSheet(Gtk::Widget* context, std::function<Gtk::Widget*()> build);

// The GTK file chooser over `parent`: images (and videos unless `imagesOnly`) when `mediaOnly` or
// `imagesOnly`, else any file; the chosen paths, none when cancelled.
platform::Task<std::vector<std::string>> chooseFilesWithGtk(Gtk::Window* parent, std::string title, bool mediaOnly,
                                                           bool imagesOnly, bool multiple);

}  // namespace vantrel
