// The modal question before anything leaves the machine: a remote send, or a webhook status
// check.
import { el } from "./dom";
import { platformLabels } from "./labels";
import { publishPreflight } from "./preflight";
import { isRemoteMode, type Delivery, type Job } from "./records";

export type ConfirmRemoteSend = (job: Job, statusCheck?: boolean) => Promise<boolean>;

function destinationName(delivery: Delivery): string {
  const name = platformLabels[delivery.target.platform];
  return delivery.target.platform === "webhook" ? `${name} (${delivery.target.endpoint})` : name;
}

/** Takes the dialog's elements now; answers nothing when the page has no such dialog. */
export function confirmDialog(): ConfirmRemoteSend {
  const dialog = document.getElementById("publish-confirm") as HTMLDialogElement | null;
  const title = document.getElementById("publish-confirm-title");
  const description = document.getElementById("publish-confirm-description");
  const summary = document.getElementById("publish-confirm-summary");
  const cancel = document.getElementById("publish-confirm-cancel");
  const send = document.getElementById("publish-confirm-send");
  let checks: HTMLUListElement | undefined;

  return (job, statusCheck = false) => {
    if (!dialog || !title || !description || !summary || !cancel || !send) return Promise.resolve(false);
    title.textContent = statusCheck ? "Check destination status?" : "Send queued content?";
    description.textContent = statusCheck
      ? "Send a signed status request. The article will not be sent again."
      : "The snapshot will be sent to the selected destinations. A Webhook workflow may publish it.";
    send.textContent = statusCheck ? "Check status" : "Send content";
    const concerned = job.deliveries.filter((delivery) =>
      statusCheck ? delivery.target.platform === "webhook" : delivery.status === "queued" && isRemoteMode(delivery.target.mode));
    summary.textContent = `${job.submission.title} — ${concerned.map(destinationName).join(", ")}`;
    if (!checks) {
      checks = el("ul", { id: "publish-confirm-checks", className: "dialog-note" });
      summary.after(checks);
    }
    checks.replaceChildren();
    if (!statusCheck) {
      const queuedTargets = job.deliveries.filter((delivery) => delivery.status === "queued").map((delivery) => delivery.target);
      for (const item of publishPreflight(job.submission.title, job.submission.markdown, queuedTargets)) {
        checks.append(el("li", { text: item.message }));
      }
    }
    return new Promise<boolean>((resolve) => {
      const answer = (value: boolean) => {
        send.removeEventListener("click", onSend);
        cancel.removeEventListener("click", onCancel);
        dialog.removeEventListener("cancel", onEscape);
        if (dialog.open) dialog.close();
        resolve(value);
      };
      const onSend = () => answer(true);
      const onCancel = () => answer(false);
      const onEscape = (event: Event) => {
        event.preventDefault();
        answer(false);
      };
      send.addEventListener("click", onSend);
      cancel.addEventListener("click", onCancel);
      dialog.addEventListener("cancel", onEscape);
      dialog.showModal();
    });
  };
}
