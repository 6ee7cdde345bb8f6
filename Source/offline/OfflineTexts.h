/*
 * Holds the wording that the offline engine, its strip and the batch window broadcast, log or
 * display, as compile-time constants without logic. Many entries are fragments: one that ends in a
 * blank or an opening bracket expects a number, name or cause after it, and some have a partner
 * ending in End that closes the sentence. Since two C strings cannot be joined with +, one side of
 * each join has to be a string object, as in resultStoodIn + juce::String (ch). The same short
 * name can stand for different wording in two namespaces, as waiting does, so the qualifier
 * matters.
 */
#pragma once

/** Fixed texts of the offline engine: the action texts it broadcasts (the Session acts on the
    first group and ignores the second) and its log lines (each begins with a blank where it is
    written). Shared by the engine, its listeners and the tests. */
namespace OfflineText
{
// Action messages carry nothing but their text, so the wording is the identity: two entries with
// equal text could not be told apart by a listener.
inline constexpr const char* captureStart = "capture start";
inline constexpr const char* loadStart = "load start";
inline constexpr const char* processingStart = "processing start";
inline constexpr const char* captureStop = "capture stop";
// Sent by abandonResult() once the result file is deleted, before the state is set to IDLE and the
// server gets its stop command.
inline constexpr const char* processingStop = "processing stop";
// The load failures exist twice: this short form is an action text, while loadRefusedCount is the
// log line, which leaves room for a value at its end.
inline constexpr const char* loadFailedCount = "load failed - count";
inline constexpr const char* loadFailedFormat = "load failed - format";

inline constexpr const char* offlineConnected = "offline connected";
inline constexpr const char* offlineDisconnected = "offline disconnected";
inline constexpr const char* waitForCaptureComplete = "wait for capture complete";
inline constexpr const char* loadingAudio = "loading audio";
inline constexpr const char* batchDone = "batch done";
inline constexpr const char* offlineError = "offline error"; // what stopped it: Offline::getErrorCause()

// What stopped an offline run, as the user is told it (getErrorCause)
inline constexpr const char* causeHostGone = "the host stopped playing the track into the plug-in for ";
// Closes causeHostGone after a number of seconds: with 5 it reads "into the plug-in for 5 s, so
// the take is incomplete". The log's pair, captureHostGone and captureHostGoneEnd, counts in
// milliseconds, so the same gap is 5000 there.
inline constexpr const char* causeHostGoneEnd = " s, so the take is incomplete and was dropped";
inline constexpr const char* causeOverflow =
    "the track came in faster than it could be sent to the server, so the take is incomplete and was dropped";
inline constexpr const char* causeStarved =
    "the computer was too busy to keep up with the take, so the take is incomplete and was dropped";
// Like the other causes it starts in lower case and has no full stop, so that it fits between
// errorWithCause and errorWithCauseEnd, which supply the beginning and the stop.
inline constexpr const char* causePrepare = "the plug-in could not prepare the take";
inline constexpr const char* causeUploadPrepare = "the plug-in could not prepare the file for sending";
inline constexpr const char* causeUploadShort = "the file could not be read whole, so it was not processed";
// The general wording for the user; finishResult() writes the exact reason, such as the system's
// error text, to the log only.
inline constexpr const char* causeResult = "the processed audio could not be received or written";

// Log lines
inline constexpr const char* receivedEvent = "offline, received event: ";
inline constexpr const char* newState = "offline, new state: ";
inline constexpr const char* sendCmd = "offline, send cmd: ";
inline constexpr const char* sendCmdUnknown = "offline, send cmd, unknown cmd";
inline constexpr const char* sendCmdFailed = "offline, send cmd failed, dropping the connection: ";
inline constexpr const char* resetPrefix = "offline, reset, state: ";
inline constexpr const char* prepareFailed = "offline, capture not prepared: ";
// OfflineChanOut::takeWriteFailure() returns true once per channel, which allows one such line for
// each; the samples are still encoded and counted after the failure.
inline constexpr const char* rawWriteFailed = "offline, error writing raw file: ";
inline constexpr const char* captureFailed = "offline, capture thread stopped: ";
// The engine also has a flag named resultCarried, as it has one named resultFailed. Inside its
// methods the bare name means the flag, so the text needs its namespace.
inline constexpr const char* resultCarried = "offline, a processed result kept from the last connection is still to be saved";
inline constexpr const char* resultReleased = "offline, the result kept from the last connection is released";
inline constexpr const char* processRefusedCarried =
    "offline, process refused: the result comes from an earlier connection, whose server has no upload left";
// A channel's queue holds 23040000 samples unless told otherwise: 480 s at 48 kHz, but only 240 s
// at 96 kHz.
inline constexpr const char* captureOverflow =
    "offline error, the capture queue filled before the upload took it: the take is incomplete and is dropped";
inline constexpr const char* captureStarved =
    "offline error, the capture queue's memory was not prepared in time: the take is incomplete and is dropped";
inline constexpr const char* captureHostGone = "offline error, the host stopped calling the plug-in during the take (no audio block for ";
inline constexpr const char* captureHostGoneEnd = " ms): the take is incomplete and is dropped";
// The result of a processing run
inline constexpr const char* resultFailed = "offline, result abandoned: ";
// Mostly a log line of its own, but receiveAudio() also uses it as the failure's cause when there
// is no writer to ask for an error text.
inline constexpr const char* resultWriteFailed = "offline, error writing wav file";
inline constexpr const char* resultRunaway = "more samples than the result can hold on channel ";
// The wording repeats the value of apartSeconds in OfflineReceive.cpp, so the two have to change
// together.
inline constexpr const char* resultApart = "the channels drifted more than ten seconds apart";
// Takes the writer's exception text after it. With no output channels finishResult() can thus log
// "offline, result abandoned: no result file: no result channels".
inline constexpr const char* resultNoFile = "no result file: ";
inline constexpr const char* resultFileFailed = "cannot create the result file: ";
inline constexpr const char* resultWriterFailed = "the wave writer refused the result format";
inline constexpr const char* resultNoChannels = "no result channels";
// The channel number that follows here, and in the next two texts, is the index counted from 0, so
// the second channel appears as 1.
inline constexpr const char* resultStoodIn = "offline, undecodable packet replaced by silence on channel ";
inline constexpr const char* resultChannel = "offline, result channel ";
inline constexpr const char* resultShort = "offline, result short on channel ";
inline constexpr const char* captureComplete = "offline, capture complete";
inline constexpr const char* processComplete = "offline, process complete";
inline constexpr const char* exceptionPrefix = "offline, exception: ";
inline constexpr const char* loadRefusedState = "offline, load refused, state: ";
inline constexpr const char* loadRefusedBusy = "offline, load refused, another load is starting";
inline constexpr const char* loadRefusedFormat = "offline, load failed - format: ";
inline constexpr const char* loadRefusedCount = "offline, load failed - count: ";
// Two numbers go into this line, with loadShortDataHeld between them: "samples claimed: 1000,
// held: 800".
inline constexpr const char* loadShortData = "offline, load, data chunk longer than the file, samples claimed: ";
inline constexpr const char* loadShortDataHeld = ", held: ";
inline constexpr const char* uploadFailed = "offline, upload thread stopped: ";
inline constexpr const char* uploadWithoutReset = "offline, upload starts without the reset its load asked for";
inline constexpr const char* fileReadFailed = "wave file read failed";
inline constexpr const char* folderFailed = "no private temporary folder";
inline constexpr const char* rawFileFailed = "cannot create raw file";
// The batch run
inline constexpr const char* batchResultSuffix = "-morlade"; // after the input's name, before ".wav"
inline constexpr const char* batchWritten = "offline, batch result written: ";
inline constexpr const char* batchNotWritten = "offline, batch result not written, run ended: ";
inline constexpr const char* batchFileMissing = "offline, batch file missing, run ended: ";
inline constexpr const char* batchLoadRefused = "offline, batch file refused, run ended: ";
inline constexpr const char* batchFailed = "offline, batch run ended by an error at item ";
} // namespace OfflineText

/** Fixed texts of the offline strip: its controls, status lines, choosers, boxes and log lines
    (written with one leading blank, which these constants do not hold). */
namespace OfflineStripText
{
inline constexpr const char* arm = "Arm";
inline constexpr const char* process = "Process";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* save = "Save";
inline constexpr const char* load = "Load";
inline constexpr const char* batch = "Batch...";
inline constexpr const char* rateLabel = "Output Sample Rate: ";
inline constexpr const char* rateTooltip = "Sample rate of final processed file";
// The three parts form one tooltip when joined in order; the blanks at the ends of the first two
// are the only separation between them.
inline constexpr const char* tooltip1 = "Upload audio to the server before processing starts, ";
inline constexpr const char* tooltip2 = "in order to avoid connection problems during final bounce.  ";
inline constexpr const char* tooltip3 = "This process always uses lossless, 24 bit audio, regardless of the transmit format setting.";

// Status texts
inline constexpr const char* waiting = "Waiting for playback...";
inline constexpr const char* uploading = "Uploading audio...";
inline constexpr const char* uploadingPercent = "Uploading audio (";
inline constexpr const char* processingPercent = "Processing audio (";
// Closes both percentage texts: uploadingPercent, 42 and this give "Uploading audio (42%)...".
inline constexpr const char* percentEnd = "%)...";

// Choosers
inline constexpr const char* saveTitle = "Enter file name:";
inline constexpr const char* loadTitle = "Choose wav file:";
inline constexpr const char* loadPatterns = "*.wav";

// Boxes
inline constexpr const char* warningTitle = "Warning";
inline constexpr const char* reservationWarning =
    "An upcoming reservation overlaps your offline processing. Consider canceling and trying later";
inline constexpr const char* saveFailedTitle = "Save failed";
inline constexpr const char* saveFailed = "The processed audio was not saved to ";
inline constexpr const char* noResult = "there is no processed audio to save";
inline constexpr const char* targetIsFolder = "the name is that of a folder";
inline constexpr const char* targetIsResult = "the name is that of the processing result itself";
inline constexpr const char* replaceTitle = "Replace file?";
// Starts with a blank because the file's name goes in front of it.
inline constexpr const char* replaceQuestion = " already exists. Replace it with the processed audio?";
inline constexpr const char* replaceButton = "Replace";
inline constexpr const char* errorTitle = "Offline processing";
// A complete message that needs no cause; the next two constants enclose one instead.
inline constexpr const char* errorText = "Offline processing stopped because of an error. The log holds the details.";
inline constexpr const char* errorWithCause = "Offline processing stopped: ";
inline constexpr const char* errorWithCauseEnd = ".\n\nThe log holds the details.";

// Log lines
inline constexpr const char* notEnoughTime = "Not enough time to process the track in offline mode";
inline constexpr const char* saved = "offline strip, saved the processed audio to ";
inline constexpr const char* saveFailedLog = "offline strip, save failed: ";
} // namespace OfflineStripText

/** Fixed texts of the batch window: its controls, list prefixes, choosers and box. */
namespace BatchWindowText
{
inline constexpr const char* add = "Add";
inline constexpr const char* clear = "Clear";
inline constexpr const char* process = "Process";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* done = "Done";
inline constexpr const char* folderButton = "...";
inline constexpr const char* folderCaption = "Output Directory: ";

// List prefixes, 16 characters each, by status
inline constexpr const char* waiting = "[ waiting    ]  ";
// The longest status word, with ten letters, sets the width. Shorter words are padded before the
// bracket, and a longer one would break the common length of 16.
inline constexpr const char* processing = "[ processing ]  ";
inline constexpr const char* complete = "[ complete   ]  ";
inline constexpr const char* error = "[ error      ]  ";

// Choosers
inline constexpr const char* addTitle = "Select one or more files to process:";
inline constexpr const char* addPatterns = "*.wav";
inline constexpr const char* folderTitle = "Select Output Directory";

// The box of a missing output folder
inline constexpr const char* noFolderTitle = "Warning";
inline constexpr const char* noFolder = "The output folder does not exist:\n";
// Quotes the label held in folderButton, so a new label there has to be repeated here. Its line
// breaks, with the one ending noFolder, set the folder's path on a line of its own.
inline constexpr const char* noFolderHint = "\n\nChoose another folder with the \"...\" button.";
} // namespace BatchWindowText
