// The "Application updates" panel of the sidebar: the running version, checks by hand and
// every 6 hours, the announcement of a newer version, its download with progress and
// signature check, the guarded install and the restart; and the statistics choice.
import "./update-panel.css";
import { compareVersions } from "./release-version";
import { readUpdateState, writeUpdateState } from "./update-state";
import { recordUpdateEvent, sendUpdateEvents, setStatistics } from "./update-statistics";
import {
  checkUpdate, downloadUpdate, installUpdate, releaseUpdate, restartApplication, updatesUnavailable, type DownloadEvent,
  type FoundUpdate,
} from "./updater-client";

export type UpdatePhase = "available" | "downloading" | "ready" | "installing" | "restart";
type InstallGuard = (action: () => Promise<void>) => Promise<void>;

const FIRST_CHECK_DELAY_MS = 8_000;
const CHECK_EVERY_MS = 21_600_000;
const MAX_NOTES = 12_000;
const MIB = 1_048_576;

const TEXT = {
  latest: "You are using the latest available version.",
  checkFailed: "Could not check for updates. Your work is unaffected. Try again later.",
  restartFailed: "Could not restart. Close and reopen Quorvalex after saving your work.",
  installing: "Installing update… Approve the system prompt if requested.",
  installed: "Update installed. Restart when you are ready to use the new version.",
  installFailed: "Installation did not complete. Your work is preserved. Retry after checking system permissions.",
  verifying: "Download complete. Verifying update signature…",
  verified: "Download verified. Install when you are ready. Quorvalex will close or ask you to restart.",
  downloadFailed: "Download or signature verification failed. Nothing was installed. Try again.",
};

function make<K extends keyof HTMLElementTagNameMap>(tag: K, text?: string, className?: string): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = text;
  if (className) made.className = className;
  return made;
}

function button(text: string, id: string): HTMLButtonElement {
  const made = make("button", text);
  made.type = "button";
  made.id = id;
  return made;
}

const mib = (bytes: number) => (bytes / MIB).toFixed(1);

/** Not lower when either is no release version. */
function isLower(a: string | undefined, b: string): boolean {
  try {
    return a !== undefined && compareVersions(a, b) < 0;
  } catch {
    return false;
  }
}

export function mountUpdater(desktop: boolean, running: string, guard: InstallGuard): void {
  const panel = make("details", undefined, "update-panel");
  panel.append(make("summary", "Application updates"));
  const versionLine = make("p", `Quorvalex ${running}`, "update-version");
  const unavailableLine = make("p", undefined, "update-unavailable");
  unavailableLine.id = "update-unavailable";
  unavailableLine.hidden = true;
  const check = button("Check for updates", "update-check");
  const statistics = make("input");
  statistics.type = "checkbox";
  statistics.id = "update-statistics";
  const statisticsLabel = make("label", undefined, "update-statistics");
  statisticsLabel.append(statistics, " Share update statistics");
  const note = make("p", "Optional: versions, platform and a random installation ID. No documents or account details.", "update-note");
  panel.append(versionLine, unavailableLine, check, statisticsLabel, note);

  const notice = make("section", undefined, "update-notice");
  notice.id = "update-notice";
  notice.hidden = true;
  const status = make("p", undefined, "update-status");
  status.id = "update-status";
  status.setAttribute("role", "status");
  status.setAttribute("aria-live", "polite");
  const notes = make("details", undefined, "update-notes");
  notes.hidden = true;
  const notesText = make("div", undefined, "update-notes-text");
  notes.append(make("summary", "What is new"), notesText);
  const progress = make("progress");
  progress.id = "update-progress";
  progress.hidden = true;
  const action = button("Download update", "update-action");
  const later = button("Later", "update-later");
  const actions = make("div", undefined, "update-actions");
  actions.append(action, later);
  notice.append(status, notes, progress, actions);

  const area = make("div", undefined, "update-area");
  area.append(panel, notice);
  document.querySelector(".workspace-nav")?.after(area);

  let phase: UpdatePhase = "available";
  let checking = false;
  /** Until the native side tells: checks wait, and an installation that cannot update never checks. */
  let checksAllowed = false;
  let announced: FoundUpdate | null = null;
  let handle: number | null = null;

  const record = (kind: Parameters<typeof recordUpdateEvent>[0], from: string, to: string) =>
    recordUpdateEvent(kind, from, to).catch(() => undefined);
  const sendPending = () => void sendUpdateEvents().catch(() => undefined);

  function showNotice(text?: string, withAction = true): void {
    if (text !== undefined) status.textContent = text;
    action.hidden = !withAction;
    later.hidden = false;
    notice.hidden = false;
  }
  function setButtons(enabled: boolean): void {
    action.disabled = later.disabled = !enabled;
    check.disabled = !enabled || !checksAllowed;
  }
  function showProgress(label: string, value?: number): void {
    progress.hidden = false;
    progress.setAttribute("aria-label", label);
    if (value === undefined) progress.removeAttribute("value");
    else progress.value = value;
  }

  /** The end of a download or install: the next phase, a full bar (or none), the action and the status. */
  function settle(next: UpdatePhase, actionText: string, text: string, fullBar?: string): void {
    phase = next;
    if (fullBar) {
      progress.max = 1;
      showProgress(fullBar, 1);
    } else {
      progress.hidden = true;
    }
    action.textContent = actionText;
    status.textContent = text;
  }

  function announce(update: FoundUpdate): void {
    announced = update;
    action.textContent = "Download update";
    showNotice(`Version ${update.version} is available. Download it here, then choose when to install.`);
    notes.hidden = update.notes === "";
    notesText.textContent = update.notes.slice(0, MAX_NOTES);
    void record("available", running, update.version);
  }

  async function checkForUpdate(byHand: boolean): Promise<void> {
    if (byHand && (phase === "ready" || phase === "restart")) return showNotice();
    if (!desktop || !checksAllowed || checking || phase !== "available") return;
    checking = true;
    check.disabled = action.disabled = true;
    check.textContent = "Checking…";
    try {
      if (handle !== null) void releaseUpdate(handle).catch(() => undefined);
      handle = null;
      const found = await checkUpdate();
      const state = readUpdateState();
      state.checkedAt = Date.now();
      if (found) state.manifest = { version: found.version };
      else delete state.manifest;
      writeUpdateState(state);
      handle = found?.rid ?? null;
      if (found && (byHand || found.version !== state.dismissed)) announce(found);
      else if (byHand) showNotice(TEXT.latest, false);
      sendPending();
    } catch {
      if (byHand) showNotice(TEXT.checkFailed, false);
    } finally {
      checking = false;
      check.disabled = !checksAllowed;
      action.disabled = false;
      check.textContent = "Check for updates";
    }
  }

  async function install(update: FoundUpdate, rid: number): Promise<void> {
    phase = "installing";
    setButtons(false);
    showProgress("Update installation progress");
    status.textContent = TEXT.installing;
    await record("install_requested", running, update.version);
    try {
      await installUpdate(rid);
      settle("restart", "Restart now", TEXT.installed, "Update installation progress");
    } catch {
      void record("install_failed", running, update.version);
      settle("available", "Download again", TEXT.installFailed);
    } finally {
      setButtons(true);
    }
  }

  async function download(update: FoundUpdate, rid: number): Promise<void> {
    phase = "downloading";
    setButtons(false);
    showProgress("Update download progress");
    void record("download_started", running, update.version);
    let total = 0;
    let downloaded = 0;
    const shown = () => {
      if (total > 0) {
        progress.max = total;
        progress.value = downloaded;
        const percent = Math.min(100, Math.floor((downloaded / total) * 100));
        status.textContent = `Downloading update: ${percent}% (${mib(downloaded)} / ${mib(total)} MiB)`;
      } else {
        status.textContent = `Downloading update: ${mib(downloaded)} MiB`;
      }
    };
    const onEvent = (event: DownloadEvent) => {
      if (event.event === "Started") {
        total = event.contentLength ?? 0;
        shown();
      } else if (event.event === "Progress") {
        downloaded += event.chunkLength;
        shown();
      } else {
        progress.removeAttribute("value");
        status.textContent = TEXT.verifying;
      }
    };
    try {
      await downloadUpdate(rid, onEvent);
      void record("download_completed", running, update.version);
      settle("ready", "Install update", TEXT.verified, "Update download progress");
    } catch {
      settle("available", "Retry download", TEXT.downloadFailed);
    } finally {
      setButtons(true);
    }
  }

  action.addEventListener("click", () => {
    const update = announced;
    if (!update || checking || phase === "downloading" || phase === "installing") return;
    if (phase === "restart") {
      void guard(async () => {
        await restartApplication();
      }).catch(() => showNotice(TEXT.restartFailed));
    } else if (handle === null) {
      void checkForUpdate(true);
    } else if (phase === "ready") {
      const rid = handle;
      void guard(() => install(update, rid)).catch(() => undefined);
    } else {
      void download(update, handle);
    }
  });

  later.addEventListener("click", () => {
    if (announced) {
      const state = readUpdateState();
      state.dismissed = announced.version;
      writeUpdateState(state);
    }
    notice.hidden = true;
  });

  check.addEventListener("click", () => void checkForUpdate(true));

  const state = readUpdateState();
  statistics.checked = state.statistics;
  if (!desktop) {
    check.disabled = true;
    statistics.disabled = true;
    return;
  }
  statistics.addEventListener("change", () => {
    setStatistics(statistics.checked);
    if (!statistics.checked) return;
    void record("version_started", running, running);
    if (announced) void record("available", running, announced.version);
  });

  check.disabled = true;
  void updatesUnavailable()
    .catch(() => null)
    .then((reason) => {
      checksAllowed = reason === null;
      check.disabled = !checksAllowed;
      unavailableLine.textContent = reason ?? "";
      unavailableLine.hidden = reason === null;
    });

  // The event is queued before its send starts; the version is stored at once, so a restart
  // while the statistics service is slow does not record the same upgrade again.
  const previous = isLower(state.lastVersion, running) ? state.lastVersion! : running;
  void record("version_started", previous, running);
  const now = readUpdateState();
  now.lastVersion = running;
  writeUpdateState(now);

  setTimeout(() => {
    const since = Date.now() - (readUpdateState().checkedAt ?? 0);
    if (since < 0 || since >= CHECK_EVERY_MS) void checkForUpdate(false);
    sendPending();
  }, FIRST_CHECK_DELAY_MS);
  setInterval(() => {
    if (!document.hidden) void checkForUpdate(false);
  }, CHECK_EVERY_MS);
}
