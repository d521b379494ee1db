#pragma once
// The texts and small derived values of the upload progress views: a row's status line, the
// composer bar's label, the chat badge's counter, phase and ring, and which job a pending media
// bubble belongs to.
#include <optional>
#include <string>

#include "application/core/upload/media_upload_job.h"
#include "application/models/chat/message.h"

namespace vantrel {

class AppLocalizations;

// Percent of a fraction, rounded, not clamped.
long long uploadPercent(double progress);

// The status line of a queue row.
std::string mediaUploadRowStatusText(const AppLocalizations& t, const MediaUploadJobState& job);

// The composer bar's label. It names what is prepared ("Preparing image…" for a picture) and the
// job's real place in its batch (`number` of `total`).
std::string mediaUploadBarLabel(const AppLocalizations& t, const MediaUploadJobState& job, const std::string& fallback,
                                int number = 1, int total = 1);

// The chat badge (the phase words are the same in both languages).
enum class BadgeRingStyle { preparingVideo, uploading, idle };
std::optional<MediaUploadJobState> badgeActiveJob(const MediaUploadJobList& jobs);
double badgeActiveProgress(const MediaUploadJobList& jobs);
// Rounded to steps of 0.02; 0 without jobs.
double badgeCollapsedProgress(const MediaUploadJobList& jobs);
std::string badgePhaseSubline(const MediaUploadJobList& jobs, double progress);
std::string badgeSpeedLine(const MediaUploadJobList& jobs);
BadgeRingStyle badgeRingStyle(const MediaUploadJobList& jobs);
// "2/5": the running job's number in the batch and the batch's size; "0/0" without jobs.
std::string badgeCounter(int completedCount, std::size_t activeJobs);
// The panel chip: the total alone while nothing runs, else running/total.
std::string panelCountChip(const MediaUploadJobList& jobs);

// The upload job of a pending media message of `conversationId`, or none.
std::optional<MediaUploadJobState> pendingMediaUploadJob(const std::string& conversationId,
                                                         const MediaUploadJobList& jobs, const Message& message);

}  // namespace vantrel
