#pragma once
// The chat page's own texts, English and Hungarian, picked by the active text table.
#include <string>

namespace vantrel {

enum class ChatScreenText {
  noMessagesTitle,
  noMessagesBody,
  scrollToLatest,
  newMessages,
  typing,
  messageHint,
  send,
  searchHint,  // also the search page's start title
  noSearchResults,
  sharedLinks,
  selectionDelete,
  selectionForward,
  selectionCancel,
  menuReply,
  menuSelect,
  menuPin,
  menuUnpin,
  menuForward,
  replyingTo,
  originalNotFound,
  forwardFailed,
  groupFallback,
  linksTitle,
  linksSearchHint,
  linksToday,
  linksYesterday,
  linksIncludingMine,
  linksNoneTitle,
  linksNoneBody,
  linksNoMatchTitle,
  linksNoMatchQueryBody,
  linksNoMatchFilterBody,
  linksErrorTitle,
  linksErrorBody,
  menuEdit,
  menuRetry,
  menuTranslate,
  deleteFailed,
  retryFailed,
  transcribing,
  transcribeEmpty,
  translating,
  translateEmpty,
  transcribeTimedOut,
  translateTimedOut,
  mediaGridTitle,
  mediaGridEmpty,
  mediaGridYou,
  mediaGridSent,
  mediaGridFrom,
};

const std::string& chatScreenText(ChatScreenText text, bool hungarian);

}  // namespace vantrel
