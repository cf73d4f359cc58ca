// Times the operations of crypto_bench in @noble/post-quantum and
// @noble/hashes (the independent implementation the known-answer files
// come from). Run by hand, from the folder where the packages are installed:
//   cp noble_bench.mjs /tmp/noble/ && node /tmp/noble/noble_bench.mjs
import { ml_kem768, ml_kem1024 } from '@noble/post-quantum/ml-kem.js';
import { ml_dsa65, ml_dsa87 } from '@noble/post-quantum/ml-dsa.js';
import { shake256 } from '@noble/hashes/sha3.js';

function time(name, fn, minMs = 1000) {
  for (let i = 0; i < 50; i++) fn(i);  // warm-up: let the JIT settle
  // CPU time of this process, like Google Benchmark's CPU column, so a
  // busy machine skews both sides alike.
  let n = 0;
  const start = process.hrtime.bigint();
  const cpu0 = process.cpuUsage();
  while (Number(process.hrtime.bigint() - start) < minMs * 1e6) fn(n++);
  const cpu = process.cpuUsage(cpu0);
  const us = (cpu.user + cpu.system) / n;
  console.log(`${name.padEnd(28)} ${us.toFixed(1).padStart(10)} us cpu`);
}

const seed = (b) => { const s = new Uint8Array(64); s[0] = b; return s; };
for (const [name, kem] of [['768', ml_kem768], ['1024', ml_kem1024]]) {
  const { publicKey, secretKey } = kem.keygen(seed(1));
  const { cipherText } = kem.encapsulate(publicKey, new Uint8Array(32).fill(3));
  time(`MlKemKeygen/${name}`, (i) => kem.keygen(seed(i & 255)));
  time(`MlKemEncaps/${name}`, (i) => kem.encapsulate(publicKey, new Uint8Array(32).fill(i & 255)));
  time(`MlKemDecaps/${name}`, () => kem.decapsulate(cipherText, secretKey));
}
for (const [name, dsa] of [['65', ml_dsa65], ['87', ml_dsa87]]) {
  const { publicKey, secretKey } = dsa.keygen(new Uint8Array(32).fill(1));
  const msg = new Uint8Array(32).fill(5);
  const sig = dsa.sign(msg, secretKey, { extraEntropy: false });
  time(`MlDsaKeygen/${name}`, (i) => dsa.keygen(new Uint8Array(32).fill(i & 255)));
  time(`MlDsaSign/${name}`, (i) => { msg[0] = i & 255; dsa.sign(msg, secretKey, { extraEntropy: false }); });
  msg[0] = 5;
  time(`MlDsaVerify/${name}`, () => dsa.verify(sig, msg, publicKey));
}
const mib = new Uint8Array(1 << 20).fill(0x61);
time('Shake256/1MiB absorb', () => shake256(mib, { dkLen: 32 }));
time('Shake256/64', () => shake256(mib.subarray(0, 64), { dkLen: 32 }));
