// Writes the ML-KEM, ML-DSA and Ristretto255 known-answer files from the
// independent JavaScript implementations (@noble/post-quantum,
// @noble/curves, @noble/hashes). Not run by CI; run once by hand:
//   mkdir /tmp/noble && cd /tmp/noble && npm install @noble/post-quantum @noble/curves @noble/hashes
//   cp generate_pq.mjs /tmp/noble/ && node /tmp/noble/generate_pq.mjs <out-dir>
// (ES modules resolve packages from the script's own folder.)
import { ml_kem768, ml_kem1024 } from '@noble/post-quantum/ml-kem.js';
import { ml_dsa65, ml_dsa87 } from '@noble/post-quantum/ml-dsa.js';
import { sha3_256, shake256 } from '@noble/hashes/sha3.js';
import { ristretto255 } from '@noble/curves/ed25519.js';
import { writeFileSync } from 'node:fs';

const out = process.argv[2] || '.';
const hex = (b) => Buffer.from(b).toString('hex');
const h = (b) => hex(sha3_256(b));
// Deterministic inputs: SHAKE256 of a name, so the file says where each came from.
const det = (name, n) => shake256(new TextEncoder().encode(name), { dkLen: n });

function kem(name, alg, cases) {
  let text = '';
  for (let i = 0; i < cases; i++) {
    const d = det(`${name} d ${i}`, 32), z = det(`${name} z ${i}`, 32), m = det(`${name} m ${i}`, 32);
    const { publicKey, secretKey } = alg.keygen(new Uint8Array([...d, ...z]));
    const { cipherText, sharedSecret } = alg.encapsulate(publicKey, m);
    const bad = new Uint8Array(cipherText);
    bad[i % bad.length] ^= 1;
    const rejected = alg.decapsulate(bad, secretKey);
    text += `d: ${hex(d)}\nz: ${hex(z)}\nm: ${hex(m)}\nek_sha3: ${h(publicKey)}\ndk_sha3: ${h(secretKey)}\n`;
    text += `ct_sha3: ${h(cipherText)}\nss: ${hex(sharedSecret)}\nss_flipped: ${hex(rejected)}\n`;
    if (i === 0) text += `ct: ${hex(cipherText)}\n`;
    text += '\n';
  }
  writeFileSync(`${out}/${name}.txt`, text);
}

function dsa(name, alg, cases) {
  let text = '';
  for (let i = 0; i < cases; i++) {
    const xi = det(`${name} xi ${i}`, 32);
    const msg = det(`${name} msg ${i}`, i * 37);
    const ctx = det(`${name} ctx ${i}`, i === 0 ? 0 : i * 5);
    const { publicKey, secretKey } = alg.keygen(xi);
    const sig = alg.sign(msg, secretKey, { context: ctx, extraEntropy: false });
    if (!alg.verify(sig, msg, publicKey, { context: ctx })) throw new Error('self-check');
    text += `xi: ${hex(xi)}\nmsg: ${hex(msg)}\nctx: ${hex(ctx)}\npk_sha3: ${h(publicKey)}\nsk_sha3: ${h(secretKey)}\nsig: ${hex(sig)}\n`;
    if (i === 0) text += `pk: ${hex(publicKey)}\n`;
    text += '\n';
  }
  writeFileSync(`${out}/${name}.txt`, text);
}

kem('mlkem768', ml_kem768, 4);
kem('mlkem1024', ml_kem1024, 4);
dsa('mldsa65', ml_dsa65, 3);
dsa('mldsa87', ml_dsa87, 3);

// Ristretto255 multiples of the base point (the RFC 9496 table is 0..15).
const P = ristretto255.Point ?? ristretto255.RistrettoPoint;
let text = '';
for (let k = 1n; k < 16n; k++) text += `k: ${k}\npoint: ${P.BASE.multiply(k).toHex()}\n\n`;
writeFileSync(`${out}/ristretto255.txt`, text);
