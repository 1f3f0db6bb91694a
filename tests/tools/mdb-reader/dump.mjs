// node dump.mjs FILE TABLE
// Prints the table as one JSON object: {"rowCount": n, "columns": [names],
// "rows": [[values]]}, read by the mdb-reader package, a reader that shares
// no code with ours. Values: null, booleans, numbers, text; dates as
// "YYYY-MM-DD HH:MM:SS" (UTC, as the package returns them), binary as hex.
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const [file, tableName] = process.argv.slice(2);
if (!file || !tableName) {
  process.stderr.write("usage: node dump.mjs FILE TABLE\n");
  process.exit(2);
}
const two = (n) => String(n).padStart(2, "0");
const value = (v) => {
  if (v === null || v === undefined) return null;
  if (v instanceof Date)
    return `${String(v.getUTCFullYear()).padStart(4, "0")}-${two(v.getUTCMonth() + 1)}-${two(v.getUTCDate())} ` +
      `${two(v.getUTCHours())}:${two(v.getUTCMinutes())}:${two(v.getUTCSeconds())}`;
  if (Buffer.isBuffer(v)) return v.toString("hex");
  if (typeof v === "bigint") return v.toString();
  return v;
};
try {
  const table = new MDBReader(readFileSync(file)).getTable(tableName);
  const columns = table.getColumnNames();
  const rows = table.getData().map((r) => columns.map((c) => value(r[c])));
  process.stdout.write(JSON.stringify({ rowCount: table.rowCount, columns, rows }));
} catch (e) {
  process.stderr.write(String(e && e.stack ? e.stack : e) + "\n");
  process.exit(1);
}
