// The Visit bar's words: the visit-type chip, its menu, the consent hint and the detail line,
// in the web application's six interface languages, from the bar's visit record and phase.
// Plain functions only: the bar page renders what they return and sends the actions itself.
(function () {
  'use strict';

  var STRINGS = {
    en: {
      menuTitle: 'Visit type',
      inPerson: 'In person',
      virtual: 'Virtual',
      phone: 'Phone',
      inPersonItem: 'In person',
      virtualItem: 'Virtual visit',
      phoneItem: 'Phone visit',
      inPersonHint: 'Records your microphone.',
      virtualHint: 'Your microphone and the call\u2019s sound (Zoom, Teams, Meet, OTN).',
      phoneHint: 'A phone on speaker in the room. Echo cancellation off.',
      consentRemote: 'Ask for consent out loud on the call',
      permissionTitle: 'Allow call audio',
      permission: 'macOS lists call audio under Screen Recording. Only the sound is recorded, never your screen. Reopen TAVO Desktop after you allow it.',
      allow: 'Allow',
      oldMacos: 'Call audio needs macOS 13 or later. Virtual visits record your microphone only.',
      unsupported: 'Call audio is not available on this computer. Virtual visits record your microphone only.',
      noticePermission: 'Call audio off: allow Screen Recording',
      noticeOldMacos: 'Call audio needs macOS 13',
      noticeFailed: 'Call audio stopped: recording your microphone'
    },
    fr: {
      menuTitle: 'Type de visite',
      inPerson: 'En personne',
      virtual: 'Virtuelle',
      phone: 'Téléphone',
      inPersonItem: 'En personne',
      virtualItem: 'Visite virtuelle',
      phoneItem: 'Visite téléphonique',
      inPersonHint: 'Enregistre votre microphone.',
      virtualHint: 'Votre microphone et le son de l\u2019appel (Zoom, Teams, Meet, OTN).',
      phoneHint: 'Un téléphone sur haut-parleur dans la pièce. Annulation d\u2019écho désactivée.',
      consentRemote: 'Demandez le consentement à voix haute pendant l\u2019appel',
      permissionTitle: 'Autoriser le son des appels',
      permission: 'macOS classe le son des appels sous Enregistrement de l\u2019écran. Seul le son est enregistré, jamais votre écran. Rouvrez TAVO Desktop après l\u2019avoir autorisé.',
      allow: 'Autoriser',
      oldMacos: 'Le son des appels nécessite macOS 13 ou une version ultérieure. Les visites virtuelles n\u2019enregistrent que votre microphone.',
      unsupported: 'Le son des appels n\u2019est pas disponible sur cet ordinateur. Les visites virtuelles n\u2019enregistrent que votre microphone.',
      noticePermission: 'Son des appels désactivé : autorisez l\u2019Enregistrement de l\u2019écran',
      noticeOldMacos: 'Le son des appels nécessite macOS 13',
      noticeFailed: 'Son de l\u2019appel interrompu : enregistrement de votre microphone'
    },
    es: {
      menuTitle: 'Tipo de consulta',
      inPerson: 'En persona',
      virtual: 'Virtual',
      phone: 'Teléfono',
      inPersonItem: 'En persona',
      virtualItem: 'Consulta virtual',
      phoneItem: 'Consulta telefónica',
      inPersonHint: 'Graba su micrófono.',
      virtualHint: 'Su micrófono y el sonido de la llamada (Zoom, Teams, Meet, OTN).',
      phoneHint: 'Un teléfono en altavoz en la sala. Cancelación de eco desactivada.',
      consentRemote: 'Pida el consentimiento en voz alta durante la llamada',
      permissionTitle: 'Permitir el audio de llamadas',
      permission: 'macOS incluye el audio de llamadas en Grabación de pantalla. Solo se graba el sonido, nunca su pantalla. Vuelva a abrir TAVO Desktop después de permitirlo.',
      allow: 'Permitir',
      oldMacos: 'El audio de llamadas requiere macOS 13 o posterior. Las consultas virtuales solo graban su micrófono.',
      unsupported: 'El audio de llamadas no está disponible en este equipo. Las consultas virtuales solo graban su micrófono.',
      noticePermission: 'Audio de llamadas desactivado: permita Grabación de pantalla',
      noticeOldMacos: 'El audio de llamadas requiere macOS 13',
      noticeFailed: 'Audio de la llamada detenido: grabando su micrófono'
    },
    pt: {
      menuTitle: 'Tipo de consulta',
      inPerson: 'Presencial',
      virtual: 'Virtual',
      phone: 'Telefone',
      inPersonItem: 'Presencial',
      virtualItem: 'Consulta virtual',
      phoneItem: 'Consulta por telefone',
      inPersonHint: 'Grava o seu microfone.',
      virtualHint: 'O seu microfone e o som da chamada (Zoom, Teams, Meet, OTN).',
      phoneHint: 'Um telefone em viva-voz na sala. Cancelamento de eco desligado.',
      consentRemote: 'Peça o consentimento em voz alta na chamada',
      permissionTitle: 'Permitir o áudio da chamada',
      permission: 'O macOS inclui o áudio da chamada em Gravação de Tela. Apenas o som é gravado, nunca a sua tela. Abra o TAVO Desktop novamente depois de permitir.',
      allow: 'Permitir',
      oldMacos: 'O áudio da chamada requer o macOS 13 ou posterior. As consultas virtuais gravam apenas o seu microfone.',
      unsupported: 'O áudio da chamada não está disponível neste computador. As consultas virtuais gravam apenas o seu microfone.',
      noticePermission: 'Áudio da chamada desligado: permita Gravação de Tela',
      noticeOldMacos: 'O áudio da chamada requer o macOS 13',
      noticeFailed: 'Áudio da chamada parado: gravando o seu microfone'
    },
    ja: {
      menuTitle: '診察の種類',
      inPerson: '対面',
      virtual: 'オンライン',
      phone: '電話',
      inPersonItem: '対面',
      virtualItem: 'オンライン診察',
      phoneItem: '電話診察',
      inPersonHint: 'マイクの音声を録音します。',
      virtualHint: 'マイクと通話の音声（Zoom、Teams、Meet、OTN）。',
      phoneHint: '室内のスピーカーフォン。エコーキャンセルはオフです。',
      consentRemote: '通話中に口頭で同意を得てください',
      permissionTitle: '通話音声を許可',
      permission: 'macOS では通話音声は「画面収録」に含まれます。録音されるのは音声のみで、画面は記録されません。許可した後に TAVO Desktop を開き直してください。',
      allow: '許可',
      oldMacos: '通話音声には macOS 13 以降が必要です。オンライン診察ではマイクのみを録音します。',
      unsupported: 'このコンピュータでは通話音声を利用できません。オンライン診察ではマイクのみを録音します。',
      noticePermission: '通話音声オフ：「画面収録」を許可してください',
      noticeOldMacos: '通話音声には macOS 13 が必要です',
      noticeFailed: '通話音声が停止しました：マイクを録音中'
    },
    zh: {
      menuTitle: '就诊类型',
      inPerson: '面诊',
      virtual: '线上',
      phone: '电话',
      inPersonItem: '面诊',
      virtualItem: '线上就诊',
      phoneItem: '电话就诊',
      inPersonHint: '录制您的麦克风。',
      virtualHint: '您的麦克风和通话声音（Zoom、Teams、Meet、OTN）。',
      phoneHint: '房间内免提的电话。回声消除已关闭。',
      consentRemote: '请在通话中口头征得同意',
      permissionTitle: '允许通话音频',
      permission: 'macOS 将通话音频列在“屏幕录制”下。只录制声音，从不录制您的屏幕。允许后请重新打开 TAVO Desktop。',
      allow: '允许',
      oldMacos: '通话音频需要 macOS 13 或更高版本。线上就诊仅录制您的麦克风。',
      unsupported: '此电脑无法使用通话音频。线上就诊仅录制您的麦克风。',
      noticePermission: '通话音频已关闭：请允许“屏幕录制”',
      noticeOldMacos: '通话音频需要 macOS 13',
      noticeFailed: '通话音频已停止：正在录制您的麦克风'
    }
  };

  var TYPES = ['inPerson', 'virtual', 'phone'];
  var NOTICES = { permission: 'noticePermission', 'old-macos': 'noticeOldMacos', unsupported: 'noticeFailed', failed: 'noticeFailed' };
  var LIVE = { recording: true, paused: true, starting: true };

  function own(table, key) { return Object.prototype.hasOwnProperty.call(table, key); }

  function lang(locale) {
    var code = String(locale == null ? '' : locale).toLowerCase().split(/[-_]/)[0];
    return own(STRINGS, code) ? code : 'en';
  }

  function text(locale, key) {
    var table = STRINGS[lang(locale)];
    if (own(table, key)) return table[key];
    if (own(STRINGS.en, key)) return STRINGS.en[key];
    return key;
  }

  function record(v) { return v && typeof v === 'object' ? v : {}; }

  function typeOf(v) {
    var audio = record(v).audio;
    return TYPES.indexOf(audio) >= 0 ? audio : 'inPerson';
  }

  function chip(v) {
    var type = typeOf(v);
    return { type: type, label: text(record(v).locale, type) };
  }

  function note(v) {
    var locale = record(v).locale;
    switch (record(v).audioSupport) {
      case 'permission':
        return { kind: 'permission', title: text(locale, 'permissionTitle'), text: text(locale, 'permission'), action: text(locale, 'allow') };
      case 'old-macos': return { kind: 'old-macos', text: text(locale, 'oldMacos') };
      case 'unsupported': return { kind: 'unsupported', text: text(locale, 'unsupported') };
      default: return null;
    }
  }

  function menu(v) {
    var locale = record(v).locale;
    var current = typeOf(v);
    return {
      title: text(locale, 'menuTitle'),
      rows: TYPES.map(function (type) {
        return { type: type, label: text(locale, type + 'Item'), hint: text(locale, type + 'Hint'), checked: type === current };
      }),
      note: current === 'virtual' ? note(v) : null
    };
  }

  function consentHint(v, phase) {
    if (record(v).consent === true && phase === 'setup' && typeOf(v) !== 'inPerson') return text(record(v).locale, 'consentRemote');
    return '';
  }

  function detail(v, phase, base) {
    var type = typeOf(v);
    var baseText = base == null ? '' : String(base);
    if (type === 'inPerson' || !own(LIVE, phase)) return baseText;
    var locale = record(v).locale;
    var notice = record(v).audioNotice;
    if (type === 'virtual' && typeof notice === 'string' && own(NOTICES, notice) && phase !== 'starting') {
      return text(locale, NOTICES[notice]);
    }
    var label = text(locale, type + 'Item');
    return baseText === '' ? label : label + ' \u00b7 ' + baseText;
  }

  function warns(v, phase) {
    var notice = record(v).audioNotice;
    return typeOf(v) === 'virtual' && notice != null && notice !== '' && (phase === 'recording' || phase === 'paused');
  }

  window.tavoVisitAudio = Object.freeze({
    STRINGS: STRINGS,
    lang: lang,
    text: text,
    chip: chip,
    menu: menu,
    consentHint: consentHint,
    detail: detail,
    warns: warns
  });
})();
