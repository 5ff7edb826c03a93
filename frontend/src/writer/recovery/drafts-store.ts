// The recovery database in the web view's own storage: one draft record per page that
// holds unsaved text. A long text goes in parts, each a write of its own, and its record,
// written once every part is stored, names them: storing a long text in one write holds
// the page for tens of milliseconds. Each call opens the database, runs its transactions
// and closes it.

export interface DraftRecord {
  /** The page id of the page that wrote it. */
  id: string;
  name: string;
  text: string;
  /** Milliseconds since 1970. */
  updatedAt: number;
}

export type DraftHeader = Omit<DraftRecord, "text">;

/** How a record names its parts: those of `generation`, indexes 0 to `count` - 1. */
interface PartsReference {
  generation: number;
  count: number;
}

interface StoredPart {
  id: string;
  generation: number;
  index: number;
  text: string;
}

const DATABASE = "quorvalex-recovery-v1";
const VERSION = 2;
const STORE = "drafts";
const PARTS = "draft-parts";

/** The longest text stored in its record; a longer one goes in parts of this length. */
export const PART_LENGTH = 64 * 1024;

// Each set of parts a page writes has a new generation, so a set still being written never
// mixes with the one its record names.
let lastGeneration = 0;

// Part keys are [id, generation, index]; an array key sorts after every number, so these
// ranges hold every part of a draft, and every part of one generation.
const allParts = (id: string) => IDBKeyRange.bound([id], [id, []]);
const generationParts = (id: string, generation: number) => IDBKeyRange.bound([id, generation], [id, generation, []]);
const partsBefore = (id: string, generation: number) => IDBKeyRange.bound([id], [id, generation], false, true);

function openRecovery(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DATABASE, VERSION);
    request.onupgradeneeded = () => {
      const names = request.result.objectStoreNames;
      if (!names.contains(STORE)) request.result.createObjectStore(STORE, { keyPath: "id" });
      if (!names.contains(PARTS)) request.result.createObjectStore(PARTS, { keyPath: ["id", "generation", "index"] });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error("Recovery storage is busy."));
  });
}

/** One transaction over `stores`; answers what `work` answers once the transaction has completed. */
function transact<T>(database: IDBDatabase, stores: string[], mode: IDBTransactionMode, work: (transaction: IDBTransaction) => () => T): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const transaction = database.transaction(stores, mode);
    const result = work(transaction);
    transaction.oncomplete = () => resolve(result());
    transaction.onerror = () => reject(transaction.error ?? new Error("Recovery storage could not be updated."));
    transaction.onabort = () => reject(transaction.error ?? new Error("Recovery storage could not be updated."));
  });
}

async function withDatabase<T>(work: (database: IDBDatabase) => Promise<T>): Promise<T> {
  const database = await openRecovery();
  try {
    return await work(database);
  } finally {
    database.close();
  }
}

/** The drafts, each with its whole text; a record whose parts are not all there is left out. */
export function listDrafts(): Promise<unknown[]> {
  return withDatabase((database) =>
    transact(database, [STORE, PARTS], "readonly", (transaction) => {
      // In the order of the records; one whose parts are missing stays undefined.
      const drafts: unknown[] = [];
      const records = transaction.objectStore(STORE).getAll();
      records.onsuccess = () => {
        (records.result as unknown[]).forEach((record, index) => {
          const parts = (record as { parts?: PartsReference } | null)?.parts;
          if (!parts) {
            drafts[index] = record;
            return;
          }
          const id = (record as DraftHeader).id;
          const stored = transaction.objectStore(PARTS).getAll(generationParts(id, parts.generation));
          stored.onsuccess = () => {
            const texts = (stored.result as StoredPart[]).map((part) => part.text);
            if (texts.length === parts.count) drafts[index] = { ...(record as object), text: texts.join("") };
          };
        });
      };
      return () => drafts.filter((draft) => draft !== undefined);
    }),
  );
}

/** Stores a draft with its text in its record, in place of any parts an earlier write left. */
function putWhole(database: IDBDatabase, record: DraftRecord): Promise<void> {
  return transact(database, [STORE, PARTS], "readwrite", (transaction) => {
    transaction.objectStore(STORE).put(record);
    transaction.objectStore(PARTS).delete(allParts(record.id));
    return () => undefined;
  });
}

/**
 * Stores a draft whose text `eachPart` hands over part by part (in order, each at most
 * PART_LENGTH long, at its own pace): every part is written on its own as it comes, then
 * the record that names them, which drops the parts written before.
 */
export function putDraftInParts(header: DraftHeader, eachPart: (store: (part: string) => void) => Promise<void>): Promise<void> {
  return withDatabase(async (database) => {
    const generation = ++lastGeneration;
    const writes: Promise<void>[] = [];
    await eachPart((text) => {
      const part: StoredPart = { id: header.id, generation, index: writes.length, text };
      const write = transact(database, [PARTS], "readwrite", (transaction) => {
        transaction.objectStore(PARTS).put(part);
        return () => undefined;
      });
      // Its failure is answered below, once every part has been handed over.
      write.catch(() => undefined);
      writes.push(write);
    });
    await Promise.all(writes);
    await transact(database, [STORE, PARTS], "readwrite", (transaction) => {
      transaction.objectStore(STORE).put({ ...header, parts: { generation, count: writes.length } });
      transaction.objectStore(PARTS).delete(partsBefore(header.id, generation));
      return () => undefined;
    });
  });
}

/** Stores a draft, a long text in parts. */
export function putDraft(record: DraftRecord): Promise<void> {
  const { text, ...header } = record;
  if (text.length <= PART_LENGTH) return withDatabase((database) => putWhole(database, record));
  return putDraftInParts(header, async (store) => {
    for (let at = 0; at < text.length; at += PART_LENGTH) store(text.slice(at, at + PART_LENGTH));
  });
}

export function deleteDraft(id: string): Promise<void> {
  return withDatabase((database) =>
    transact(database, [STORE, PARTS], "readwrite", (transaction) => {
      transaction.objectStore(STORE).delete(id);
      transaction.objectStore(PARTS).delete(allParts(id));
      return () => undefined;
    }),
  );
}
