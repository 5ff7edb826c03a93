// The recovery database in the web view's own storage: one draft record per page that
// holds unsaved text. Each call opens the database, runs one transaction and closes it.

export interface DraftRecord {
  /** The page id of the page that wrote it. */
  id: string;
  name: string;
  text: string;
  /** Milliseconds since 1970. */
  updatedAt: number;
}

const DATABASE = "quorvalex-recovery-v1";
const STORE = "drafts";

function openRecovery(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE, { keyPath: "id" });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error("Recovery storage is busy."));
  });
}

async function inTransaction<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const database = await openRecovery();
  try {
    return await new Promise<T>((resolve, reject) => {
      const transaction = database.transaction(STORE, mode);
      const request = work(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error ?? request.error);
      transaction.onabort = () => reject(transaction.error ?? new Error("Recovery storage could not be updated."));
    });
  } finally {
    database.close();
  }
}

export function listDrafts(): Promise<unknown[]> {
  return inTransaction("readonly", (store) => store.getAll());
}

export async function putDraft(record: DraftRecord): Promise<void> {
  await inTransaction("readwrite", (store) => store.put(record));
}

export async function deleteDraft(id: string): Promise<void> {
  await inTransaction("readwrite", (store) => store.delete(id));
}
