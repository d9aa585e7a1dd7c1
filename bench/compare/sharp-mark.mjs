// The corner case for sharp, one photo after another on one thread: the watermark laid at
// the bottom right at its own size, written as JPEG quality 90.
import sharp from 'sharp';
import path from 'node:path';

sharp.concurrency(1);
const [logo, outDir, ...photos] = process.argv.slice(2);
for (const photo of photos) {
    await sharp(photo).composite([{ input: logo, gravity: 'southeast' }]).jpeg({ quality: 90 })
        .toFile(path.join(outDir, path.basename(photo)));
}
