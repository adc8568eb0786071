// Put into the page before its own scripts by the tone test: every node the page connects to
// its audio context's destination is also recorded, sample by sample, by an audio worklet, so
// that the test hears what the graph played rather than what was scheduled.
(() => {
  const worklet = `
    registerProcessor('trazolin-recorder', class extends AudioWorkletProcessor {
      process(inputs) {
        const channel = inputs[0][0];
        if (channel) this.port.postMessage({ frame: currentFrame, samples: channel.slice() });
        return true;
      }
    });`;
  const NativeAudioContext = window.AudioContext;
  const nativeConnect = AudioNode.prototype.connect;
  const recording = { sampleRate: 0, chunks: [], connectedAtStep: null };
  window.trazolinRecording = recording;
  window.AudioContext = class extends NativeAudioContext {
    constructor(...options) {
      super(...options);
      recording.sampleRate = this.sampleRate;
      this.recorderReady = this.audioWorklet.addModule(URL.createObjectURL(new Blob([worklet], { type: 'text/javascript' })));
    }
  };
  AudioNode.prototype.connect = function connect(target, ...rest) {
    const result = nativeConnect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode && this.context.recorderReady) {
      this.context.recorderReady.then(() => {
        const recorder = new AudioWorkletNode(this.context, 'trazolin-recorder');
        recorder.port.onmessage = (event) => recording.chunks.push(event.data);
        // Rendered only when it leads to the destination: through a silent gain.
        const mute = new GainNode(this.context, { gain: 0 });
        nativeConnect.call(this, recorder);
        nativeConnect.call(recorder, mute);
        nativeConnect.call(mute, this.context.destination);
        recording.connectedAtStep = window.trazolinStatus().steps;
      });
    }
    return result;
  };
})();
