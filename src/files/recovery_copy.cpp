/*
 * Keeps unsaved tournament and pilot work as compact JSON files, so that it can be offered again
 * after an editor ended without removing them. RecoveryKeeper gathers changes on a timer, takes a
 * snapshot and hands it to RecoveryStore::write(), which claims a name under a lock file, encodes
 * the copy and replaces the previous one. On the way back, left_behind() goes through the copies
 * whose lock it can take, and CopyReader checks their parts while decoding. The lock tells a
 * running editor's copy from an abandoned one, so the copy has to be gone before its lock is
 * released. The store has no mutex; the keeper keeps its own writes apart by using one writer
 * thread and waiting for it.
 */
#include "recovery_copy.h"

#include "file_replacement.h"
#include "item_file.h"
#include "tournament_project_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <chrono>

#include <unistd.h>

namespace vrk {

namespace {

// Raised whenever a copy holds something an older editor could not read.
constexpr int format_version = 1;
// Far beyond a copy of the largest tournament (32767 paths): anything larger is no copy of ours.
constexpr qint64 max_copy_size = 64 * 1024 * 1024;
// A copy and its lock share a base name and differ in these suffixes. left_behind() finds copies
// by the first one, so changing it would leave copies already on disk unfound.
const QString copy_suffix = QStringLiteral(".recovery");
const QString lock_suffix = QStringLiteral(".lock");

QJsonArray to_json(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

// The time goes out in UTC with milliseconds, the form CopyReader::stamp() parses. An invalid time
// becomes an empty string, which the reader accepts as "no time".
QJsonObject to_json(const FileStamp& stamp)
{
    QJsonObject object;
    object[u"size"] = stamp.size;
    object[u"modified"] = stamp.modified.toUTC().toString(Qt::ISODateWithMs);
    return object;
}

QJsonObject to_json(const TournamentRecovery& tournament)
{
    // The single-line fields are stored by position, not by name, so their order and number are
    // part of the copy's format. The reader refuses a list of any other length.
    QJsonArray single_lines;
    for (int i = 0; i < project_file::single_line_fields; ++i)
        single_lines.append(project_file::field(tournament.project.properties, i));
    QJsonObject meant;
    for (auto it = tournament.meant_enemies.cbegin(); it != tournament.meant_enemies.cend(); ++it)
        meant[it.key()] = it.value();

    QJsonObject object;
    object[u"single_lines"] = single_lines;
    object[u"description"] = tournament.project.properties.description;
    object[u"pilot_paths"] = to_json(tournament.project.pilot_paths);
    object[u"project_file"] = tournament.project_file;
    object[u"project_stamp"] = to_json(tournament.project_stamp);
    object[u"tournament_script"] = tournament.tournament_script;
    object[u"photo_script"] = tournament.photo_script;
    object[u"check_baseline"] = to_json(tournament.check_baseline);
    object[u"meant_enemies"] = meant;
    object[u"keep_mine"] = tournament.keep_mine;
    return object;
}

QJsonObject to_json(const PilotRecovery& pilot)
{
    // Position i of the array holds item i + 1. Enhancement cell (2, 1), for example, is item 59 +
    // 3 * 2 + 1 = 66 and lands at position 65. The item's kind picks a JSON string or number, and
    // CopyReader::pilot() insists on the same choice.
    QJsonArray items;
    for (int item = 1; item <= pilot_items::count; ++item) {
        if (pilot_items::kind(item) == pilot_items::Kind::Text)
            items.append(text_item(pilot.record, item));
        else
            items.append(int(number_item(pilot.record, item)));
    }
    QJsonObject object;
    object[u"items"] = items;
    object[u"pilot_file"] = pilot.pilot_file;
    // The stamp as the file was loaded or saved has a key of its own: under "pilot_stamp",
    // earlier editors kept the file as it was when the copy was written, which cannot tell
    // whether it changed since the pilot was loaded. They require that key and never compare it.
    object[u"pilot_base_stamp"] = to_json(pilot.pilot_stamp);
    object[u"pilot_stamp"] = to_json(pilot.pilot_stamp);
    return object;
}

// Reads the parts of a copy, remembering the first thing that is missing or of the wrong kind.
class CopyReader {
public:
    explicit CopyReader(QString source) : m_source(std::move(source)) {}

    // Like the other readers here, this returns an empty or default value after a failure instead
    // of stopping. What was read may be used only once status() has reported success.
    QString text(const QJsonObject& object, QStringView key)
    {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            fail(key);
        return value.toString();
    }
    QStringList texts(const QJsonObject& object, QStringView key)
    {
        const QJsonValue value = object.value(key);
        if (!value.isArray())
            fail(key);
        QStringList list;
        const QJsonArray array = value.toArray();
        list.reserve(array.size());
        for (const QJsonValue& entry : array) {
            if (!entry.isString())
                fail(key);
            list.append(entry.toString());
        }
        return list;
    }
    QJsonObject object(const QJsonObject& parent, QStringView key)
    {
        const QJsonValue value = parent.value(key);
        if (!value.isObject())
            fail(key);
        return value.toObject();
    }
    bool flag(const QJsonObject& object, QStringView key)
    {
        const QJsonValue value = object.value(key);
        if (!value.isBool())
            fail(key);
        return value.toBool();
    }
    // A parent without the key is followed by further failures on the empty object, down to
    // "modified", but fail() keeps the first, so the message names the stamp's own key.
    FileStamp stamp(const QJsonObject& parent, QStringView key)
    {
        const QJsonObject stamp_object = object(parent, key);
        FileStamp stamp;
        const QJsonValue size = stamp_object.value(u"size");
        if (!size.isDouble())
            fail(key);
        stamp.size = qint64(size.toDouble());
        const QString modified = text(stamp_object, u"modified");
        stamp.modified = QDateTime::fromString(modified, Qt::ISODateWithMs);
        // An empty time is what to_json() writes for a stamp without one, so only text that is
        // there and does not parse counts as damage.
        if (!modified.isEmpty() && !stamp.modified.isValid())
            fail(key);
        return stamp;
    }

    TournamentRecovery tournament(const QJsonObject& object)
    {
        TournamentRecovery tournament;
        const QStringList single_lines = texts(object, u"single_lines");
        if (single_lines.size() != project_file::single_line_fields)
            fail(u"single_lines");
        // The second bound matters when the length check above has failed: reading goes on after a
        // failure, and a short list must not be indexed past its end.
        for (int i = 0; i < project_file::single_line_fields && i < single_lines.size(); ++i)
            project_file::field(tournament.project.properties, i) = single_lines[i];
        tournament.project.properties.description = text(object, u"description");
        tournament.project.pilot_paths = texts(object, u"pilot_paths");
        tournament.project_file = text(object, u"project_file");
        tournament.project_stamp = stamp(object, u"project_stamp");
        tournament.tournament_script = text(object, u"tournament_script");
        tournament.photo_script = text(object, u"photo_script");
        tournament.check_baseline = texts(object, u"check_baseline");
        // The parameter hides the method of the same name, hence the explicit this.
        const QJsonObject meant = this->object(object, u"meant_enemies");
        for (auto it = meant.begin(); it != meant.end(); ++it) {
            if (!it.value().isString())
                fail(u"meant_enemies");
            tournament.meant_enemies.insert(it.key(), it.value().toString());
        }
        tournament.keep_mine = flag(object, u"keep_mine");
        return tournament;
    }

    // Reads the items back by position. The "pilot_stamp" key is left unread, since copies of
    // earlier editors hold another moment's stamp under it.
    PilotRecovery pilot(const QJsonObject& object)
    {
        PilotRecovery pilot;
        const QJsonValue items_value = object.value(u"items");
        // A value that is no array converts to an empty one, so the loop below does nothing in
        // that case and the failure is the only result.
        const QJsonArray items = items_value.toArray();
        if (!items_value.isArray() || items.size() != pilot_items::count)
            fail(u"items");
        for (int item = 1; item <= pilot_items::count && item <= items.size(); ++item) {
            const QJsonValue value = items[item - 1];
            if (pilot_items::kind(item) == pilot_items::Kind::Text) {
                if (!value.isString())
                    fail(u"items");
                text_item(pilot.record, item) = value.toString();
            } else {
                // The default lies outside the range of qint16, so a value that is no number fails
                // the range test too. The range is tested before the cast because converting a
                // double that does not fit is undefined.
                const double number = value.toDouble(-1e9);
                if (!value.isDouble() || number < -32768 || number > 32767)
                    fail(u"items");
                number_item(pilot.record, item) = qint16(number);
            }
        }
        pilot.pilot_file = text(object, u"pilot_file");
        // The key is optional: a copy without it still decodes, and the stamp then keeps its
        // default value.
        if (object.contains(u"pilot_base_stamp"))
            pilot.pilot_stamp = stamp(object, u"pilot_base_stamp");
        return pilot;
    }

    // To be asked after all the parts have been read; it turns the first remembered key into the
    // one message the user sees.
    Status status() const
    {
        if (m_missing.isEmpty())
            return Status::success();
        return Status::failure(
            QCoreApplication::translate("vrk", "The recovery copy \"%1\" is damaged: its \"%2\" "
                                               "is missing or not what it should be.")
                .arg(printable_for_message(m_source), m_missing));
    }

    // Only the first key is kept, because later failures are often consequences of it. It is
    // public so that decode_recovery_copy() can report "format" and "changed" the same way.
    void fail(QStringView key)
    {
        if (m_missing.isEmpty())
            m_missing = key.toString();
    }

private:
    QString m_source;
    QString m_missing;
};

// Expects a name ending in the copy suffix, whose length is cut off unchecked:
// "run-7-000000ff.recovery" gives "run-7-000000ff.lock".
QString lock_of(const QString& copy_file)
{
    return copy_file.chopped(copy_suffix.size()) + lock_suffix;
}

// Reads at most the size found on opening, and refuses a file over 64 MiB before allocating
// anything for it. The descriptor is closed by hand on both ways out, so a new early return has to
// close it as well.
Result<QByteArray> read_copy_file(const QString& path)
{
    Result<OpenFile> opened = open_regular_file(path);
    if (!opened)
        return opened.status();
    const OpenFile file = opened.value();
    if (file.size > max_copy_size) {
        ::close(file.descriptor);
        return Status::failure(QCoreApplication::translate(
                                   "vrk", "The recovery copy \"%1\" is no copy of the editor's: "
                                          "it is %2 bytes long.")
                                   .arg(printable_for_message(path))
                                   .arg(file.size));
    }
    QByteArray bytes(qsizetype(file.size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::read(file.descriptor, bytes.data() + done, size_t(bytes.size() - done));
        // A signal can interrupt the read before any byte arrives; that is no error and the read
        // is repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    ::close(file.descriptor);
    // If the file shrank or a read failed, fewer bytes arrived than were allocated. The
    // uninitialised rest is cut off, and the decoder then judges what is left.
    bytes.truncate(done);
    return bytes;
}

} // namespace

// An empty path and a file that does not exist both give the default stamp, so a file deleted
// since it was stamped compares as different.
FileStamp FileStamp::of(const QString& path)
{
    const QFileInfo info(path);
    FileStamp stamp;
    if (!path.isEmpty() && info.exists()) {
        stamp.size = info.size();
        stamp.modified = info.lastModified().toUTC();
    }
    return stamp;
}

// With no path there is no file that could have changed. A stamp of negative size describes no
// file, so it counts as changed without a look at the disk.
bool file_changed_since(const QString& path, const FileStamp& stamp)
{
    return !path.isEmpty() && (stamp.size < 0 || FileStamp::of(path) != stamp);
}

// A part that is not there gets no key at all, which is how the decoder tells a missing tournament
// or pilot from a damaged one.
QByteArray encode_recovery_copy(const RecoveryCopy& copy)
{
    QJsonObject object;
    object[u"format"] = format_version;
    object[u"changed"] = copy.changed.toUTC().toString(Qt::ISODateWithMs);
    if (copy.tournament)
        object[u"tournament"] = to_json(*copy.tournament);
    if (copy.pilot)
        object[u"pilot"] = to_json(*copy.pilot);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Result<RecoveryCopy> decode_recovery_copy(const QByteArray& bytes, const QString& source)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString why = bytes.isEmpty() ? QCoreApplication::translate("vrk", "it is empty")
                            : error.error != QJsonParseError::NoError
                                ? QCoreApplication::translate("vrk", "%1 at byte %2")
                                      .arg(error.errorString())
                                      .arg(error.offset)
                                : QCoreApplication::translate("vrk", "it holds no copy");
        return Status::failure(
            QCoreApplication::translate("vrk", "The recovery copy \"%1\" cannot be read: %2.")
                .arg(printable_for_message(source), why));
    }
    const QJsonObject object = document.object();
    // A missing format, or one that is no number, reads as 0 and is reported as damage below. A
    // higher format than ours is turned away before any part is read, since its parts may look
    // different.
    const int format = object.value(u"format").toInt(0);
    if (format > format_version)
        return Status::failure(
            QCoreApplication::translate("vrk", "The recovery copy \"%1\" was written by a newer "
                                               "version of the editor (format %2); this one "
                                               "reads format %3.")
                .arg(printable_for_message(source))
                .arg(format)
                .arg(format_version));

    CopyReader reader(source);
    if (format < 1)
        reader.fail(u"format");
    RecoveryCopy copy;
    copy.changed = QDateTime::fromString(reader.text(object, u"changed"), Qt::ISODateWithMs);
    if (!copy.changed.isValid())
        reader.fail(u"changed");
    if (object.contains(u"tournament"))
        copy.tournament = reader.tournament(reader.object(object, u"tournament"));
    if (object.contains(u"pilot"))
        copy.pilot = reader.pilot(reader.object(object, u"pilot"));
    // Reached after both parts have been read, so one damaged part refuses the whole copy rather
    // than returning the other alone.
    if (Status status = reader.status(); !status)
        return status;
    return copy;
}

RecoveryStore::RecoveryStore(QString folder) : m_folder(std::move(folder)) {}

// Destroying the lock object releases the lock but leaves the copy on disk, where left_behind()
// can find it. Call remove() first when the work needs no recovery.
RecoveryStore::~RecoveryStore() = default;

// Damaged and outdated copies end up in the problems, the usable ones in the copies. A damaged
// file stays on disk and is reported again next time, while an outdated one is deleted.
LeftRecoveries RecoveryStore::left_behind(const QString& folder, std::chrono::hours max_age)
{
    LeftRecoveries left;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*") + copy_suffix}, QDir::Files | QDir::System, QDir::Time);
    // A copy exactly as old as the limit is kept. With 720 hours the limit lies 2592000 seconds
    // back, and the message below speaks of 30 days.
    const QDateTime oldest_kept = QDateTime::currentDateTimeUtc().addSecs(
        -std::chrono::duration_cast<std::chrono::seconds>(max_age).count());
    // QDir::Time lists the newest first, so walking backwards puts the oldest copy first in the
    // result.
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const QString file = dir.filePath(*it);
        // A running editor holds its lock; a killed one's lock is stale and taken over here.
        QLockFile lock(lock_of(file));
        // Zero switches off staleness by age, which would otherwise let the lock of an editor
        // running for long be taken over. A lock whose process is gone still counts as stale.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        Result<QByteArray> bytes = read_copy_file(file);
        Result<RecoveryCopy> copy = bytes ? decode_recovery_copy(bytes.value(), file)
                                          : Result<RecoveryCopy>(bytes.status());
        if (!copy) {
            // One line each, whatever the file's name holds.
            left.problems.append(printable_for_message(copy.error()));
            continue;
        }
        if (copy.value().changed < oldest_kept) {
            left.problems.append(
                QCoreApplication::translate("vrk", "Dropped the recovery copy \"%1\" of %2: it is "
                                                   "older than %3 days.")
                    .arg(printable_for_message(file),
                         copy.value().changed.toLocalTime().toString(Qt::ISODate))
                    .arg(std::chrono::duration_cast<std::chrono::days>(max_age).count()));
            QFile::remove(file);
            continue;
        }
        if (!copy.value().empty())
            left.copies.append({file, std::move(copy).value()});
    }
    return left;
}

// Deletes the copy before touching its lock. The lock is taken first and then released because
// QLockFile removes only a lock file it holds itself; one held by a running editor stays.
void RecoveryStore::remove_left(const QString& file)
{
    QFile::remove(file);
    QLockFile lock(lock_of(file));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        lock.unlock(); // removes the lock file
}

// Picks this run's file name once and keeps it until remove(). m_file and m_lock are set together
// and only after the lock is held, so a failed claim leaves both unset and the next write tries
// again.
Status RecoveryStore::claim()
{
    if (m_lock)
        return Status::success();
    if (!QDir().mkpath(m_folder))
        return write_failure_of(m_folder,
                                QCoreApplication::translate("vrk", "cannot make the folder"));
    // Applied to a folder that already existed too, so that other users of the system cannot list
    // or open the unsaved work in it.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The random part is eight hex digits, padded with zeros: 255 gives "000000ff". Each
        // attempt draws a new one, so a name whose lock is taken does not block the next attempt.
        const QString base =
            QStringLiteral("run-%1-%2")
                .arg(qint64(::getpid()))
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        auto lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(base + lock_suffix));
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_file = QDir(m_folder).filePath(base + copy_suffix);
            m_lock = std::move(lock);
            return Status::success();
        }
    }
    return write_failure_of(m_folder, QCoreApplication::translate("vrk", "no lock could be taken"));
}

Status RecoveryStore::write(const RecoveryCopy& copy)
{
    // Nothing unsaved means no copy on disk, but the lock and the name are kept for the next
    // write. Without an earlier claim there is no file to delete, and none is claimed for it.
    if (copy.empty()) {
        if (!m_file.isEmpty())
            QFile::remove(m_file);
        return Status::success();
    }
    if (Status claimed = claim(); !claimed)
        return claimed;
    FileReplacement replacement(m_file);
    if (Status opened = replacement.open(); !opened)
        return opened;
    const QByteArray bytes = encode_recovery_copy(copy);
    // A failed write returns -1 and a short one fewer bytes; both differ from the size and return
    // before the commit.
    if (replacement.device().write(bytes) != bytes.size())
        return replacement.write_failure(replacement.device().errorString());
    return commit_replacements({&replacement});
}

// The copy goes first: once the lock is free, another editor's left_behind() could pick up a copy
// still lying there. It changes the same members as write(), so no background write may be
// running. A later write claims a new name.
void RecoveryStore::remove()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
    m_lock.reset(); // unlocks, removing the lock file
    m_file.clear();
}

RecoveryKeeper::RecoveryKeeper(RecoveryStore& store, Snapshot snapshot, QObject* parent)
    : QObject(parent), m_store(store), m_snapshot(std::move(snapshot))
{
    // Half the promised two seconds, leaving the other half for the write itself.
    m_timer.setInterval(1000);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::write_in_background);
    // One thread keeps background writes in the order they were started and stops two of them from
    // using the store at once.
    m_writer.setMaxThreadCount(1);
}

// A running job uses both this object and the store, so it has to finish first; the store must
// therefore outlive the keeper. A write that is merely scheduled is not carried out here.
RecoveryKeeper::~RecoveryKeeper()
{
    m_writer.waitForDone();
}

// Changes at 0, 0.4 and 0.9 seconds are written together at 1 second. Restarting the timer on each
// change would put the write off for as long as the user keeps typing.
void RecoveryKeeper::schedule()
{
    // The first change starts the clock; later ones ride on the same write.
    if (!m_timer.isActive())
        m_timer.start();
}

void RecoveryKeeper::write_in_background()
{
    // The snapshot is taken while the lambda is being built, on the thread the timer fired on, so
    // the writer thread works on its own copy and not on data being edited.
    m_writer.start([this, copy = m_snapshot()] {
        const Status written = m_store.write(copy);
        // Runs the report on the keeper's thread, which is why m_failing needs no lock. Only the
        // first of a row of failures is signalled; a successful write arms the signal again.
        QMetaObject::invokeMethod(this, [this, written] {
            if (!written && !m_failing)
                Q_EMIT write_failed(written.error());
            m_failing = !written;
        });
    });
}

void RecoveryKeeper::write_now()
{
    // Stopping the timer drops a write this one makes needless. Waiting for the running one
    // matters for the order: it holds an older snapshot that could otherwise replace the newer
    // copy.
    m_timer.stop();
    m_writer.waitForDone();
    const Status written = m_store.write(m_snapshot());
    if (!written)
        Q_EMIT write_failed(written.error());
}

// Waits for writes already handed to the writer thread. The timer keeps running, so a scheduled
// write can still start afterwards.
void RecoveryKeeper::wait()
{
    m_writer.waitForDone();
}

QString describe_left_recoveries(const LeftRecoveries& left)
{
    QString text;
    for (const LeftRecovery& entry : left.copies) {
        text +=
            QCoreApplication::translate("vrk", "%1\n  changed %2\n")
                .arg(printable_for_message(entry.file), entry.copy.changed.toLocalTime().toString(
                                                            QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (const auto& tournament = entry.copy.tournament) {
            const QString which = tournament->project_file.isEmpty()
                                      ? QCoreApplication::translate("vrk", "a new tournament")
                                      : printable_for_message(tournament->project_file);
            const qsizetype pilots = tournament->project.pilot_paths.size();
            // Both values go into one arg() call, so a "%2" inside a file's path is not taken for
            // a placeholder.
            text +=
                pilots == 1
                    ? QCoreApplication::translate("vrk", "  tournament: %1, 1 pilot\n").arg(which)
                    : QCoreApplication::translate("vrk", "  tournament: %1, %2 pilots\n")
                          .arg(which, QString::number(pilots));
        }
        if (const auto& pilot = entry.copy.pilot) {
            const QString which = pilot->pilot_file.isEmpty()
                                      ? QCoreApplication::translate("vrk", "a new pilot")
                                      : printable_for_message(pilot->pilot_file);
            text += QCoreApplication::translate("vrk", "  pilot: %1, named \"%2\"\n")
                        .arg(which, printable_for_message(pilot->record.name));
        }
    }
    // Depends on the copies alone, so this sentence can stand above a list of problems.
    if (left.copies.isEmpty())
        text += QCoreApplication::translate("vrk", "No unsaved work is kept for recovery.\n");
    for (const QString& problem : left.problems)
        text += problem + u'\n';
    return text;
}

QString default_recovery_folder()
{
    // Qt builds this location from the organisation and application names, so these must be set
    // before the first call or the copies are looked for elsewhere.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/recovery");
}

} // namespace vrk
